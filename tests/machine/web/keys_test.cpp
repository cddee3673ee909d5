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

TEST(LockEscape, TheKeyAfterTheLocksEndIsTheOneEsc) {
    LockEscape e;
    e.lock_lost(1000);
    EXPECT_FALSE(e.ready(1020));
    EXPECT_TRUE(e.key(1020)); // the key came after all: it is the Esc
    EXPECT_FALSE(e.pending());
    EXPECT_FALSE(e.due(2000));
}

TEST(LockEscape, TheKeyBeforeTheLocksEndIsTheOneEsc) {
    LockEscape e;
    EXPECT_TRUE(e.key(1000));
    e.lock_lost(1010);
    EXPECT_FALSE(e.pending());
    EXPECT_FALSE(e.due(2000));
}

TEST(LockEscape, ALockEndedWithoutItsKeyGivesAnEscOnceAndALateKeyIsNotASecond) {
    LockEscape e;
    e.lock_lost(1000);
    EXPECT_FALSE(e.due(1000 + LockEscape::wait_for_key_ms - 1));
    EXPECT_TRUE(e.ready(1000 + LockEscape::wait_for_key_ms));
    EXPECT_TRUE(e.due(1000 + LockEscape::wait_for_key_ms));
    EXPECT_FALSE(e.due(1200));
    EXPECT_FALSE(e.key(1100)); // the browser passed the key on late: the same press
    EXPECT_TRUE(e.key(1000 + LockEscape::same_press_ms + 100)); // a new press
}

TEST(LockEscape, ALockEndedByALossOfFocusGivesNoEsc) {
    LockEscape e;
    e.lock_lost(1000);
    e.cancel();
    EXPECT_FALSE(e.ready(2000));
    EXPECT_FALSE(e.due(2000));
}

TEST(LockEscape, AnEscLongBeforeTheLocksEndIsNotItsKey) {
    LockEscape e;
    EXPECT_TRUE(e.key(1000));
    e.lock_lost(1000 + LockEscape::same_press_ms + 1);
    EXPECT_TRUE(e.pending());
}

} // namespace
