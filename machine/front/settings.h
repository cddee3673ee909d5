// The player's settings: how fast the mouse and the pad steer, the sound's volume, the
// window at the start, the picture's scale, the notes over it, the display's vsync. The
// window keeps them in a file (machine/sdl/settings_file.h), the page in its storage.
// None of them changes the game's rules or numbers.
#pragma once
#include <cstdint>

#include "machine/front/enum_names.h"

namespace machine::front {

// How the picture is scaled to the window or the page.
enum class PictureScale : uint8_t {
    sharp,   // as large as fits at 4:3, each pixel's edges smoothed by one output pixel
    integer, // whole multiples only, every pixel the same size, with borders round it
    crt,     // as sharp, with scanlines and a slight glow over it
};
constexpr Named<PictureScale> picture_scale_names[] = {
    {"sharp", PictureScale::sharp},
    {"integer", PictureScale::integer},
    {"crt", PictureScale::crt},
};
static_assert(names_in_order(picture_scale_names));

// When the notes on the picture (machine/front/notes.h) are shown.
enum class NotesShown : uint8_t {
    fullscreen, // in fullscreen, where the window's title bar is not seen
    always,
    never,
};
constexpr Named<NotesShown> notes_shown_names[] = {
    {"fullscreen", NotesShown::fullscreen},
    {"always", NotesShown::always},
    {"never", NotesShown::never},
};
static_assert(names_in_order(notes_shown_names));

struct Settings {
    double mouse_speed = 1.0;   // 1: the target moves under the hand as the title's pointer
    double pad_speed = 1.0;     // full deflection as a share of the shooter's top speed
    double pad_dead_zone = 0.2; // the stick's middle that does nothing, as a share
    int volume = 100;           // the speaker's loudness, 0 to 100
    bool fullscreen = false;    // the window starts fullscreen
    int window_width = 0;       // 0: about three times the picture
    int window_height = 0;
    PictureScale scale = PictureScale::sharp;
    NotesShown notes = NotesShown::fullscreen;
    int recordings_kept = 20;   // the window's recordings of the last sessions it keeps
    bool vsync = true;          // frames shown at the display's refresh, never half of one
};

} // namespace machine::front
