// Which screen the game shows, as its input goes, from what the machine can see: the
// mouse held for play, what the game marks its waits with (machine/waiting.h), the video
// mode, the driver's pointer and the text cursor.
#pragma once
#include <cstdint>

#include "machine/front/enum_names.h"
#include "machine/video.h"
#include "machine/waiting.h"

namespace machine::front {

// What the game is showing, as far as its input goes.
enum class Screen {
    play,     // the mouse is held and steers the shooter
    pause,    // play stands still until a click of the right button
    key_wait, // a game is over: any key goes on
    title,    // the title menu's pointer and its four buttons
    field,    // a field of the high-score table is being typed (the cursor shows)
    text,     // another text screen: the options, the table
    other,    // no pointer, no play, no wait of its own
};
constexpr Named<Screen> screen_names[] = {
    {"play", Screen::play},   {"pause", Screen::pause}, {"key_wait", Screen::key_wait},
    {"title", Screen::title}, {"field", Screen::field}, {"text", Screen::text},
    {"other", Screen::other},
};
static_assert(names_in_order(screen_names) && std::size(screen_names) == 7);

inline Screen screen_of(bool play, Waiting waiting, uint8_t mode, bool pointer_shown,
                        bool cursor_shown) {
    if (waiting == Waiting::pause) return Screen::pause;
    if (waiting == Waiting::key) return Screen::key_wait;
    if (play) return Screen::play;
    if (mode == mode_vga_256) return pointer_shown ? Screen::title : Screen::other;
    return cursor_shown ? Screen::field : Screen::text;
}

} // namespace machine::front
