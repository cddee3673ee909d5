// Where the window's game keeps its files on this system. On Linux the installed command
// starts the game in the player's own folder (dist/snarlwyrm.in) and the settings follow
// the XDG base directories; on Windows the program itself goes to %APPDATA%\Snarlwyrm,
// with the title picture from beside the program. One implementation per system beside
// this header (places_posix.cpp, places_win32.cpp), chosen by the build.
#pragma once
#include <string>

namespace machine::sdl::places {

// Makes the player's game folder the current one, where the system has one for the game
// itself, with the title picture in it; `from` is then the folder the program was started
// in, for names the player gave relative to it (SNARLWYRM_RECORD and SNARLWYRM_FRAME_HASHES
// are made to name their files from there). True too where there is nothing to do
// (`from` is then empty); false with a message on standard error when the folder cannot
// be had.
bool enter_game_folder(std::string& from);

// A path the player gave (a recording's) as it names the file from the folder the program
// was started in: unchanged where it is absolute or nothing changed the folder.
std::string as_given(const std::string& path, const std::string& from);

// The settings file's path where the system gives it one of its own; empty where the
// XDG base directories decide (settings_path).
std::string settings_file();

// The folder of the window's own recordings of its sessions (session_recordings): on
// Windows %APPDATA%\Snarlwyrm\recordings, elsewhere the XDG base directories' data
// folder's snarlwyrm/recordings; "" where the system gives none. In UTF-8.
std::string recordings_folder();

// The lines of --help that say where the game keeps its files and what tells the rest.
const char* where_kept();

} // namespace machine::sdl::places
