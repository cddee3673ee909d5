// The keyboard as the console delivers it: bytes without echo, extended keys as 0 then
// the scan code. The buffer holds 15 whole keys, as the PC's does; a key that does not
// fit is dropped whole. Implemented in machine/core/keyboard.cpp.
#pragma once
#include <cstdint>

namespace machine {

constexpr uint8_t key_backspace = 8;
constexpr uint8_t key_tab = 9;
constexpr uint8_t key_enter = 13;
constexpr uint8_t key_esc = 27;
constexpr uint8_t key_extended = 0;
constexpr uint8_t scan_up = 72;
constexpr uint8_t scan_down = 80;
constexpr uint8_t scan_left = 75;
constexpr uint8_t scan_right = 77;

// True when a byte is waiting (kbhit). Polling it in a loop sleeps, it never spins.
bool keyboard_key_waiting();
// Reads one byte, sleeping until one arrives (getch).
uint8_t keyboard_read();
// Discards every byte waiting.
void keyboard_discard();

} // namespace machine
