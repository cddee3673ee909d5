// Which screen the game shows, as its input goes, from what the machine can see: the
// mouse held for play, the frames stopped, the video mode, the driver's pointer and the
// text cursor.
#pragma once
#include <cstdint>

#include "machine/front/enum_names.h"
#include "machine/video.h"

namespace machine::front {

// What the game is showing, as far as its input goes.
enum class Screen {
    play,    // the mouse is held and steers the shooter
    waiting, // play stands still: the pause (a click resumes) or the key after the last man
    title,   // the title menu's pointer and its four buttons
    field,   // a field of the high-score table is being typed (the cursor shows)
    text,    // another text screen: the options, the table
    other,   // no pointer, no play: the wait for a key after a game
};
constexpr Named<Screen> screen_names[] = {
    {"play", Screen::play},   {"waiting", Screen::waiting}, {"title", Screen::title},
    {"field", Screen::field}, {"text", Screen::text},       {"other", Screen::other},
};
static_assert(names_in_order(screen_names) && std::size(screen_names) == 6);

inline Screen screen_of(bool play, bool frames_idle, uint8_t mode, bool pointer_shown,
                        bool cursor_shown) {
    if (play) return frames_idle ? Screen::waiting : Screen::play;
    if (mode == mode_vga_256) return pointer_shown ? Screen::title : Screen::other;
    return cursor_shown ? Screen::field : Screen::text;
}

} // namespace machine::front
