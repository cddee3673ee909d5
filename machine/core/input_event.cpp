// The one way input enters the machine's devices.
#include "machine/core/input_event.h"

#include "machine/core/core.h"
#include "machine/keyboard.h"

namespace machine::core {
namespace {
// Turns an input event into mouse, keyboard or close calls, and reports input the devices took to
// one optional observer, stamped with machine time. deliver ignores the event's cycles, so its
// caller must pick the moment.
InputObserver observer = nullptr;
} // namespace

void set_input_observer(InputObserver o) {
    observer = o;
}

void observe_input(InputKind kind, int a, int b) {
    if (observer) observer(InputEvent{now(), kind, a, b});
}

void deliver(const InputEvent& e) {
    switch (e.kind) {
    case InputKind::move:
        mouse_absolute(e.a, e.b);
        break;
    case InputKind::motion:
        mouse_relative(e.a, e.b);
        break;
    case InputKind::press:
        mouse_button(e.a, true);
        break;
    case InputKind::release:
        mouse_button(e.a, false);
        break;
    case InputKind::key:
        keyboard_push(uint8_t(e.a), 0);
        break;
    case InputKind::extended_key:
        keyboard_push(key_extended, uint8_t(e.a));
        break;
    case InputKind::quit:
        observe_input(InputKind::quit, 0); // a recording's replay closes where this did
        request_close();
        break;
    }
}

} // namespace machine::core
