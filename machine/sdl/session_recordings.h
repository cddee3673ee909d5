// The window's own recordings: every session is recorded into the player's data folder,
// $XDG_DATA_HOME/snarlwyrm/recordings/ (~/.local/share/snarlwyrm/recordings/), named by the
// day and time it began and, once it has ended, the best score it entered
// (snarlwyrm-2026-12-26-143005-04210.rec); the newest `recordings_kept` (a setting, 20 at
// first) stay. Nothing leaves the computer unless the player sends one (snarlwyrm --submit).
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace machine::sdl::session_recordings {

// A path in the game's UTF-8 as the system names it (std::filesystem takes a narrow
// string on Windows for the ANSI code page).
std::filesystem::path as_path(const std::string& utf8);
// The folder, from the XDG base directories ("" where neither gives one); Windows has
// its own (places::recordings_folder).
std::string folder(const char* xdg_data_home, const char* home);
// A session's name while it plays, from the local time it began.
std::string playing_name(const std::tm& began);
// Its name once it has ended: the best score it entered added (0 for none).
std::string ended_name(const std::string& playing, uint32_t best_score);
// Removes all but the newest `keep` of the folder's recordings (by their names, which
// sort by the time they began); other files are left alone.
void prune(const std::string& folder, int keep);

} // namespace machine::sdl::session_recordings
