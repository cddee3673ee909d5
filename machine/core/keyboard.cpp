// The keyboard buffer as the console reads it, without echo.
#include "machine/keyboard.h"

#include <deque>

#include "machine/core/core.h"
#include "machine/core/input_event.h"
#include "machine/host.h"

namespace machine {
namespace {

// One key as the PC's keyboard buffer holds it: its character and its scan code. An
// extended key has character 0; the console hands it over as 0 and then the scan code.
struct Key {
    uint8_t character;
    uint8_t scan;
};

// The BIOS buffer's 15 keys. A key that does not fit is dropped whole, so the two
// bytes of an extended key can never be parted.
constexpr size_t buffer_keys = 15;
std::deque<Key> buffer;
// The scan code of an extended key whose 0 has been read: still waiting to be read.
bool scan_waiting = false;
uint8_t waiting_scan = 0;

bool byte_waiting() {
    return scan_waiting || !buffer.empty();
}

uint8_t take_byte() {
    if (scan_waiting) {
        scan_waiting = false;
        return waiting_scan;
    }
    Key key = buffer.front();
    buffer.pop_front();
    if (key.character == key_extended) {
        scan_waiting = true;
        waiting_scan = key.scan;
    }
    return key.character;
}

} // namespace

namespace core {
void keyboard_reset() {
    buffer.clear();
    scan_waiting = false;
}
void keyboard_push(uint8_t character, uint8_t scan) {
    if (buffer.size() < buffer_keys) buffer.push_back(Key{character, scan});
    note_input_arrived();
    // A plain key is its character alone, as every back end delivers it.
    if (character == key_extended)
        observe_input(InputKind::extended_key, scan);
    else
        observe_input(InputKind::key, character);
}
} // namespace core

bool keyboard_key_waiting() {
    core::service();
    core::throw_if_closing();
    host::poll_input();
    core::throw_if_closing();
    if (core::closing()) return true; // a closed window answers every wait with Esc
    if (byte_waiting()) return true;
    core::note_input_poll();
    return byte_waiting();
}

uint8_t keyboard_read() {
    core::service();
    for (;;) {
        core::throw_if_closing();
        host::poll_input();
        core::throw_if_closing();
        if (core::closing()) return key_esc;
        if (byte_waiting()) return take_byte();
        core::sleep_until(core::never, true);
    }
}

void keyboard_discard() {
    core::service();
    host::poll_input();
    buffer.clear();
    scan_waiting = false;
}

} // namespace machine
