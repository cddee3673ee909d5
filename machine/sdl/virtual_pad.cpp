// SNARLWYRM_VIRTUAL_PAD=FILE: for the tests, a gamepad that SDL itself supplies (a
// virtual joystick of the game-controller kind), plugged in, pressed and pulled out on
// the times a script gives, so that a whole session can be played through SDL's own
// controller events with no pad at hand. Lines, # starts a comment:
//
//   @MS COMMAND   at MS milliseconds of machine time;  +MS COMMAND   MS after the line before
//   attach | detach | press BUTTON | release BUTTON | axis AXIS VALUE (-1..1)
//
// BUTTON: a b x y back start up down left right; AXIS: leftx lefty triggerright.
#include <SDL.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "machine/core/host_files.h"
#include "machine/core/terminal.h"
#include "machine/host.h"
#include "machine/sdl/pads.h"
#include "machine/timer.h"

namespace machine::sdl {
namespace {

struct PadStep {
    uint64_t ms = 0;
    std::string command;
    int index = 0; // the button or the axis
    double value = 0;
};

std::vector<PadStep> steps;
size_t next_step = 0;
SDL_Joystick* joystick = nullptr;

int button_named(const std::string& name) {
    static const std::pair<const char*, int> names[] = {
        {"a", SDL_CONTROLLER_BUTTON_A},
        {"b", SDL_CONTROLLER_BUTTON_B},
        {"x", SDL_CONTROLLER_BUTTON_X},
        {"y", SDL_CONTROLLER_BUTTON_Y},
        {"back", SDL_CONTROLLER_BUTTON_BACK},
        {"start", SDL_CONTROLLER_BUTTON_START},
        {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
        {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    };
    for (const auto& [n, b] : names)
        if (name == n) return b;
    return -1;
}

int axis_named(const std::string& name) {
    if (name == "leftx") return SDL_CONTROLLER_AXIS_LEFTX;
    if (name == "lefty") return SDL_CONTROLLER_AXIS_LEFTY;
    if (name == "triggerright") return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    return -1;
}

// A script is a few hundred lines: one longer than this is no script.
constexpr size_t largest_script = 1 << 20;

bool read_script(const char* path) {
    std::string bytes;
    core::host_files::Failure why;
    if (!core::host_files::read_whole(path, largest_script, bytes, why)) {
        core::terminal_message("snarlwyrm: %s: %s\n", path, why.words.c_str());
        return false;
    }
    std::istringstream in(bytes);
    std::string line;
    uint64_t at = 0;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string when;
        if (!(words >> when)) continue;
        PadStep s;
        bool good = when.size() > 1 && (when[0] == '@' || when[0] == '+');
        if (good) {
            uint64_t ms = std::strtoull(when.c_str() + 1, nullptr, 10);
            at = when[0] == '@' ? ms : at + ms;
            s.ms = at;
            good = bool(words >> s.command);
        }
        if (good && (s.command == "press" || s.command == "release")) {
            std::string name;
            good = (words >> name) && (s.index = button_named(name)) >= 0;
        } else if (good && s.command == "axis") {
            std::string name;
            good = (words >> name >> s.value) && (s.index = axis_named(name)) >= 0;
        } else if (good) {
            good = s.command == "attach" || s.command == "detach";
        }
        if (!good) {
            core::terminal_message("snarlwyrm: %s:%d: not a pad command: %s\n", path, number,
                                   line.c_str());
            return false;
        }
        steps.push_back(s);
    }
    return true;
}

void attach() {
    if (joystick) return;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Snarlwyrm test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        core::terminal_message("snarlwyrm: cannot attach the test pad (%s)\n", SDL_GetError());
        return;
    }
    joystick = SDL_JoystickOpen(index);
    if (joystick) SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
}

void detach() {
    if (!joystick) return;
    int index = -1;
    SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) index = i;
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    if (index >= 0) SDL_JoystickDetachVirtual(index);
}

} // namespace

void start_virtual_pad() {
    const char* path = std::getenv("SNARLWYRM_VIRTUAL_PAD");
    if (!path || !*path) return;
    if (!read_script(path)) {
        core::terminal_message("snarlwyrm: SNARLWYRM_VIRTUAL_PAD: cannot use %s\n", path);
        steps.clear();
    }
}

void virtual_pad_tick() {
    if (next_step >= steps.size()) return;
    uint64_t ms = host::clock_cycles() * 1000 / pit_input_hz;
    for (; next_step < steps.size() && steps[next_step].ms <= ms; ++next_step) {
        const PadStep& s = steps[next_step];
        if (s.command == "attach") {
            attach();
        } else if (s.command == "detach") {
            detach();
        } else if (!joystick) {
            continue;
        } else if (s.command == "axis") {
            double v = s.value < -1 ? -1 : s.value > 1 ? 1 : s.value;
            // A trigger's travel is the axis's whole range: at rest it is at the bottom.
            if (s.index == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) v = v * 2 - 1;
            SDL_JoystickSetVirtualAxis(joystick, s.index, Sint16(v < 0 ? v * 32768 : v * 32767));
        } else {
            SDL_JoystickSetVirtualButton(joystick, s.index, s.command == "press");
        }
    }
}

} // namespace machine::sdl
