// The page's keys as the console delivers them, the same keys the window gives: Enter 13,
// Esc 27, Backspace 8, Tab 9, the arrows as extended keys (0, then the scan code), and a
// typed character as its code page 437 byte. Keys come by the browser's name for them
// (KeyboardEvent.key, as UTF-8). Also the Esc that the browser keeps for itself when it
// leaves its pointer lock. Neither the browser nor SDL here.
#pragma once
#include <cstdint>
#include <string_view>

#include "machine/core/cp437.h"
#include "machine/core/text.h"
#include "machine/keyboard.h"

namespace machine::web {

struct KeyAction {
    enum Kind { none, keys, fullscreen } kind = none;
    int count = 0;
    uint8_t bytes[2] = {0, 0};
};

struct KeyModifiers {
    bool ctrl = false, alt = false, meta = false;
};

inline KeyAction key_bytes(uint8_t a) {
    KeyAction k;
    k.kind = KeyAction::keys;
    k.count = 1;
    k.bytes[0] = a;
    return k;
}

inline KeyAction extended_key(uint8_t scan) {
    KeyAction k = key_bytes(key_extended);
    k.count = 2;
    k.bytes[1] = scan;
    return k;
}

// What a key press is for: the game (its bytes), the page (Alt+Enter: fullscreen), or
// neither (the browser keeps it: its shortcuts with Ctrl or Meta, the function keys).
inline KeyAction key_action(std::string_view key, KeyModifiers m) {
    if (key == "Enter") {
        if (m.alt) return KeyAction{KeyAction::fullscreen, 0, {0, 0}};
        return key_bytes(key_enter);
    }
    if (key == "Escape" || key == "Esc") return key_bytes(key_esc);
    if (key == "Backspace") return key_bytes(key_backspace);
    if (key == "Tab") return key_bytes(key_tab);
    if (key == "ArrowUp" || key == "Up") return extended_key(scan_up);
    if (key == "ArrowDown" || key == "Down") return extended_key(scan_down);
    if (key == "ArrowLeft" || key == "Left") return extended_key(scan_left);
    if (key == "ArrowRight" || key == "Right") return extended_key(scan_right);
    // Ctrl with a letter is the browser's (AltGr arrives as Ctrl and Alt together, and
    // types its character); Meta is the system's.
    if (m.meta || (m.ctrl && !m.alt)) return {};
    int32_t u = core::single_code_point(key);
    if (u < 32 || u == 127) return {};
    int byte = core::cp437_from_unicode(uint32_t(u));
    if (byte <= 0) return {};
    return key_bytes(uint8_t(byte));
}

// The browser ends its pointer lock at the player's Esc (players press it to have their
// pointer back), and may hand the page that key as well, before the lock's end or just
// after it. The lock's end pauses the game: the machine stands still until the click
// that takes the mouse back, as when the player comes back to the page. An Esc just
// after the lock's end is the press that ended it; one pressed once the lock is gone is
// the game's, and ends the game, as the hint says.
class LockEscape {
  public:
    // How long after the lock's end an Esc is still the press that ended it.
    static constexpr double same_press_ms = 250;

    // An Esc key reached the page: true when the game should get it.
    bool key(double ms) const { return !(lost_ms_ >= 0 && ms >= lost_ms_ && ms - lost_ms_ < same_press_ms); }
    // The pointer lock ended without the page asking for it, in play.
    void lock_lost(double ms) { lost_ms_ = ms; }

  private:
    double lost_ms_ = -1;
};

} // namespace machine::web
