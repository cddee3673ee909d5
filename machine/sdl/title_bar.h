// The window's title: the game's name, and after it what the window has to say now
// (a recording's time and speed while it is watched).
#pragma once
#include <string>

namespace machine::sdl {

// The title becomes "Snarlwyrm — NOTE", or "Snarlwyrm" for an empty note. Cheap when
// the note has not changed.
void set_title_note(const std::string& note);

} // namespace machine::sdl
