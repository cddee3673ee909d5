// The player's settings: how fast the mouse and the pad steer, the sound's volume, the
// window at the start. Kept as a text file a player can read and change
// ($XDG_CONFIG_HOME/snarlwyrm/settings.ini), written with its comments the first time.
// None of them changes the game's rules or numbers. A bad line is reported with the
// file, its number and what is wrong, and that key keeps its default.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace machine::front {

struct Settings {
    double mouse_speed = 1.0;   // 1: the target moves under the hand as the title's pointer
    double pad_speed = 1.0;     // full deflection as a share of the shooter's top speed
    double pad_dead_zone = 0.2; // the stick's middle that does nothing, as a share
    int volume = 100;           // the speaker's loudness, 0 to 100
    bool fullscreen = false;    // the window starts fullscreen
    int window_width = 0;       // 0: about three times the picture
    int window_height = 0;
};

// Reads the text of a settings file; each problem is one message naming `file` and the
// line, added to `problems`.
Settings parse_settings(std::string_view text, const std::string& file,
                        std::vector<std::string>& problems);

// The file as it is written the first time: every key at its default, with comments.
std::string default_settings_text();

// `text` with `key`'s line set to `value` (its comments and the other lines kept), or the
// line added at the end.
std::string with_setting(std::string_view text, std::string_view key, std::string_view value);

// $XDG_CONFIG_HOME/snarlwyrm/settings.ini, else ~/.config/snarlwyrm/settings.ini; empty
// when neither variable is set.
std::string settings_path(const char* xdg_config_home, const char* home);

// Reads the file at `path`; where there is none, writes the default one (making its
// folder). Problems (a bad line, an unreadable file) are added to `problems`.
Settings load_settings(const std::string& path, std::vector<std::string>& problems);

// Sets one key in the file at `path`, keeping the rest; false when it cannot be written.
bool save_setting(const std::string& path, std::string_view key, std::string_view value);

} // namespace machine::front
