// The keyboard buffer as the console reads it, without echo.
#include "machine/keyboard.h"

#include <deque>

#include "machine/core/core.h"
#include "machine/host.h"

namespace machine {
namespace {

std::deque<uint8_t> buffer;
constexpr size_t buffer_limit = 64; // the BIOS buffer holds 15 keys; we are more patient

} // namespace

namespace core {
void keyboard_reset() {
    buffer.clear();
}
void keyboard_push(uint8_t byte) {
    if (buffer.size() < buffer_limit) buffer.push_back(byte);
    note_input_arrived();
}
} // namespace core

bool keyboard_key_waiting() {
    core::service();
    core::throw_if_closing();
    host::poll_input();
    core::throw_if_closing();
    if (core::closing()) return true; // a closed window answers every wait with Esc
    if (!buffer.empty()) return true;
    core::note_input_poll();
    return !buffer.empty();
}

uint8_t keyboard_read() {
    core::service();
    for (;;) {
        core::throw_if_closing();
        host::poll_input();
        core::throw_if_closing();
        if (core::closing()) return key_esc;
        if (!buffer.empty()) {
            uint8_t byte = buffer.front();
            buffer.pop_front();
            return byte;
        }
        core::sleep_until(core::never, true);
    }
}

void keyboard_discard() {
    core::service();
    host::poll_input();
    buffer.clear();
}

} // namespace machine
