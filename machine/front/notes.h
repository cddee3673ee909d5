// The notes a player is given about what the game waits for and what just happened,
// where the picture itself says nothing: the window draws them over the picture (and
// says the waits in its title bar), the page says them in its panel. One list of texts
// for all of them; the page's scripts have it from the build (machine/pagegen). Nothing
// here touches the game's picture.
#pragma once
#include <cstdint>
#include <iterator>
#include <string>

#include "machine/front/enum_names.h"
#include "machine/waiting.h"

namespace machine::front {

enum class Note : uint8_t {
    none,
    // As long as the game waits for it:
    paused,     // its pause: the right button (or P) plays on
    press_key,  // a game is over: any key goes on
    name,       // the high-score table's name field
    date,       // its date field
    take_mouse, // back in the window in play: a click (or a key) takes the mouse back
    // For a moment:
    sound_off,
    sound_on,
    screenshot, // "Screenshot saved: " and the file
    mouse_speed // "Mouse speed " and the speed, while it changes
};

constexpr Named<Note> note_names[] = {
    {"none", Note::none},
    {"paused", Note::paused},
    {"pressKey", Note::press_key},
    {"name", Note::name},
    {"date", Note::date},
    {"takeMouse", Note::take_mouse},
    {"soundOff", Note::sound_off},
    {"soundOn", Note::sound_on},
    {"screenshot", Note::screenshot},
    {"mouseSpeed", Note::mouse_speed},
};
static_assert(names_in_order(note_names));

// The words of each note; a screenshot's and the mouse speed's are followed by the file
// and the speed (screenshot_note, mouse_speed_note).
constexpr const char* note_texts[] = {
    "",
    "Paused: click the right button (or P)",
    "Press a key",
    "Type your initials, then Enter; Enter again for the date",
    "Enter keeps the date, or type another and Enter",
    "Click to play on",
    "Sound off",
    "Sound on",
    "Screenshot saved: ",
    "Mouse speed ",
};
static_assert(std::size(note_texts) == std::size(note_names));

constexpr const char* note_text(Note n) {
    return size_t(n) < std::size(note_texts) ? note_texts[size_t(n)] : "";
}

// Notes of a moment stay this long after their event (the mouse speed's after the last
// change); the others as long as their wait.
constexpr double note_moment_seconds = 3.0;

constexpr bool note_of_a_moment(Note n) {
    return n == Note::sound_off || n == Note::sound_on || n == Note::screenshot ||
           n == Note::mouse_speed;
}

// The note of a wait the game marks (machine/waiting.h).
constexpr Note note_of_wait(Waiting w) {
    switch (w) {
    case Waiting::pause:
        return Note::paused;
    case Waiting::key:
        return Note::press_key;
    case Waiting::name:
        return Note::name;
    case Waiting::date:
        return Note::date;
    case Waiting::nothing:
        break;
    }
    return Note::none;
}

// "Screenshot saved: FOLDER/snarlwyrm-0001.png".
inline std::string screenshot_note(const std::string& path) {
    return note_text(Note::screenshot) + path;
}

// "Mouse speed 1.25  ([ slower, ] faster)", the speed as mouse_speed.h writes it.
inline std::string mouse_speed_note(const std::string& speed) {
    return note_text(Note::mouse_speed) + speed + "  ([ slower, ] faster)";
}

} // namespace machine::front
