// The page's keys as the console delivers them, the same bytes as the window's, and the
// one Esc the game sees when the browser leaves its pointer lock on the player's Esc.
#include "machine/web/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machine::web::key_action;
using machine::web::KeyAction;
using machine::web::KeyModifiers;
using machine::web::LockEscape;

struct KeyCase {
    const char* key;
    KeyModifiers modifiers;
    KeyAction::Kind kind;
    std::vector<int> bytes;
};

TEST(WebKeys, KeysBecomeTheConsolesBytes) {
    const KeyModifiers none{}, ctrl{true, false, false}, alt{false, true, false},
        altgr{true, true, false}, meta{false, false, true};
    const KeyCase cases[] = {
        {"Enter", none, KeyAction::keys, {13}},
        {"Enter", alt, KeyAction::fullscreen, {}},
        {"Escape", none, KeyAction::keys, {27}},
        {"Backspace", none, KeyAction::keys, {8}},
        {"Tab", none, KeyAction::keys, {9}},
        {"ArrowUp", none, KeyAction::keys, {0, 72}},
        {"ArrowDown", none, KeyAction::keys, {0, 80}},
        {"ArrowLeft", none, KeyAction::keys, {0, 75}},
        {"ArrowRight", none, KeyAction::keys, {0, 77}},
        {"s", none, KeyAction::keys, {'s'}},
        {"S", none, KeyAction::keys, {'S'}},
        {" ", none, KeyAction::keys, {32}},
        {"\xC3\xA9", none, KeyAction::keys, {130}},  // é
        {"\xC2\xA3", none, KeyAction::keys, {156}},  // £
        {"@", altgr, KeyAction::keys, {'@'}},        // AltGr types its character
        {"\xE2\x82\xAC", none, KeyAction::none, {}}, // € is not in code page 437
        {"r", ctrl, KeyAction::none, {}},            // the browser's shortcuts stay its own
        {"c", meta, KeyAction::none, {}},
        {"F5", none, KeyAction::none, {}},
        {"F12", none, KeyAction::none, {}},
        {"Shift", none, KeyAction::none, {}},
        {"Dead", none, KeyAction::none, {}},
        {"", none, KeyAction::none, {}},
        {"\xC3", none, KeyAction::none, {}}, // a broken character
        {"ab", none, KeyAction::none, {}},
    };
    for (const KeyCase& c : cases) {
        KeyAction k = key_action(c.key, c.modifiers);
        EXPECT_EQ(k.kind, c.kind) << "key \"" << c.key << "\"";
        std::vector<int> bytes(k.bytes, k.bytes + k.count);
        EXPECT_EQ(bytes, c.bytes) << "key \"" << c.key << "\"";
    }
}

// The browser's Esc out of the lock pauses the game; the key it may hand on as well is
// the same press, not a second one; a later Esc is the game's.
TEST(LockEscape, TheEscThatEndedTheLockIsNotTheGamesALaterOneIs) {
    LockEscape e;
    EXPECT_TRUE(e.key(500)); // no lock lost yet: every Esc is the game's
    e.lock_lost(1000);
    EXPECT_FALSE(e.key(1000));
    EXPECT_FALSE(e.key(1000 + LockEscape::same_press_ms - 1));
    EXPECT_TRUE(e.key(1000 + LockEscape::same_press_ms)); // pressed again: ends the game
    EXPECT_TRUE(e.key(900)); // a key from before the lock's end is not held back by it
}

} // namespace
