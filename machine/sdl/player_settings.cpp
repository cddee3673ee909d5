// The player's settings file, read as the window starts (its problems on standard
// error), and the mouse's speed that `[` and `]` change while playing, kept in it.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/front/input_path.h"
#include "machine/front/mouse_speed.h"
#include "machine/front/notes.h"
#include "machine/sdl/audio.h"
#include "machine/sdl/input.h"
#include "machine/sdl/pads.h"
#include "machine/sdl/places.h"
#include "machine/sdl/settings_file.h"
#include "machine/sdl/window.h"

namespace machine::sdl {
namespace {

front::Settings settings;
std::string settings_file;

std::string the_settings_file() {
    std::string path = places::settings_file();
    return path.empty() ? settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")) : path;
}

} // namespace

front::Settings settings_before_start() {
    return peek_settings(the_settings_file());
}

void start_settings() {
    settings_file = the_settings_file();
    std::vector<std::string> problems;
    settings = load_settings(settings_file, problems);
    for (const std::string& p : problems)
        core::terminal_message("snarlwyrm: %s\n", p.c_str());
    front::InputPath& path = input_path();
    path.set_mouse_speed(settings.mouse_speed);
    path.pads_and_keys().steering().set_speed(settings.pad_speed);
    path.pads_and_keys().steering().set_dead_zone(settings.pad_dead_zone);
    set_volume(settings.volume);
}

const front::Settings& window_settings() {
    return settings;
}

void mouse_speed_changed(double speed) {
    settings.mouse_speed = speed;
    std::string value = front::speed_text(speed);
    speed_note(front::mouse_speed_note(value));
    if (settings_file.empty()) return;
    // A save waiting for another game's lock keeps the window answering: a speed changed
    // meanwhile is saved once that save is done (the line it would wait in is this one's).
    static bool saving = false;
    static std::optional<std::string> next;
    next = value;
    if (saving) return;
    saving = true;
    while (next) {
        std::string v = *next, why;
        next.reset();
        if (!save_setting(settings_file, "mouse_speed", v, why))
            core::terminal_message("snarlwyrm: %s: not saved (%s); the mouse speed is kept "
                                   "until the game ends\n",
                                   core::shown(settings_file).c_str(), why.c_str());
    }
    saving = false;
}

} // namespace machine::sdl
