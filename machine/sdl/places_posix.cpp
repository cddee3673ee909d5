// Where the window's game keeps its files on Linux: the installed command has already
// started it in the player's own folder, and the settings follow the XDG base directories.
#include "machine/sdl/places.h"

#include <cstdlib>

#include "machine/sdl/session_recordings.h"

namespace machine::sdl::places {

bool enter_game_folder(std::string& from) {
    from.clear();
    return true;
}

std::string as_given(const std::string& path, const std::string& from) {
    if (from.empty() || path.empty() || path[0] == '/') return path;
    return from + "/" + path;
}

std::string settings_file() {
    return {};
}

std::string recordings_folder() {
    return session_recordings::folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

const char* where_kept() {
    return "Scores and screenshots are kept in the directory it runs in, beside SNARL14.PIC.\n"
           "The manual page tells the rest: man 6 snarlwyrm (once the game is installed)\n";
}

} // namespace machine::sdl::places
