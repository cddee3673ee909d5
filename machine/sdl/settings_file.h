// The window's settings file, $XDG_CONFIG_HOME/snarlwyrm/settings.ini: a text file a
// player can read and change, written with its comments the first time. A bad line is
// reported with the file, its number and what is wrong, and that key keeps its default.
// No SDL here (the tests use it as it is).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "machine/front/settings.h"

namespace machine::sdl {

// Reads the text of a settings file; each problem is one message naming `file` and the
// line, added to `problems`.
front::Settings parse_settings(std::string_view text, const std::string& file,
                               std::vector<std::string>& problems);

// The file as it is written the first time: every key at its default, with comments.
std::string default_settings_text();

// `text` with `key`'s line set to `value` (its comments and the other lines kept), or the
// line added at the end.
std::string with_setting(std::string_view text, std::string_view key, std::string_view value);

// $XDG_CONFIG_HOME/snarlwyrm/settings.ini, else ~/.config/snarlwyrm/settings.ini; empty
// when neither variable is set.
std::string settings_path(const char* xdg_config_home, const char* home);

// Reads the file at `path` (only a plain file, of at most 64 KiB, opened without waiting);
// where there is none, writes the default one (making its folder). Problems (a bad line,
// an unreadable file) are added to `problems` as they are to be shown: the first few,
// their control bytes escaped, and a count of the rest.
front::Settings load_settings(const std::string& path, std::vector<std::string>& problems);

// The settings in the file at `path` as they are, without a word about its problems and
// without writing one where there is none (load_settings says and writes).
front::Settings peek_settings(const std::string& path);

// Sets one key in the file at `path`, keeping the rest, in one step under the file's lock
// (two games saving at once keep each other's changes). Through a link, the file it
// leads to is changed. False, with the system's words in `why_not`, when it is not
// saved: a file there that cannot be read whole (which is never replaced), a read-only
// one, a lock held too long by another game, a disk that fails.
bool save_setting(const std::string& path, std::string_view key, std::string_view value,
                  std::string& why_not);

} // namespace machine::sdl
