// Gamepads in the window: SDL's game controllers, plugged in and out while the game runs,
// their buttons, stick and right trigger handed to the one input path, which makes them
// the PC's mouse and keys (machine/front/pads_and_keys.h).
#include <SDL.h>

#include <vector>

#include "machine/front/input_path.h"
#include "machine/sdl/input.h"
#include "machine/sdl/pads.h"

namespace machine::sdl {
namespace {

std::vector<SDL_GameController*> pads;
bool trigger_down = false;

double axis_share(Sint16 v) {
    return v < 0 ? double(v) / 32768.0 : double(v) / 32767.0;
}

front::PadButton pad_button_of(uint8_t b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return front::PadButton::a;
    case SDL_CONTROLLER_BUTTON_B:
        return front::PadButton::b;
    case SDL_CONTROLLER_BUTTON_X:
        return front::PadButton::x;
    case SDL_CONTROLLER_BUTTON_Y:
        return front::PadButton::y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return front::PadButton::back;
    case SDL_CONTROLLER_BUTTON_START:
        return front::PadButton::start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return front::PadButton::up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return front::PadButton::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return front::PadButton::left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return front::PadButton::right;
    default:
        return front::PadButton::other;
    }
}

void open_pad(int index) {
    if (!SDL_IsGameController(index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    if (!pad) return;
    for (SDL_GameController* p : pads)
        if (p == pad) return;
    pads.push_back(pad);
}

void close_pad(SDL_JoystickID id) {
    for (auto it = pads.begin(); it != pads.end(); ++it) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
            SDL_GameControllerClose(*it);
            pads.erase(it);
            break;
        }
    }
    if (pads.empty()) { // nothing left to hold a direction or a button
        front::InputPath& path = input_path();
        path.pads_and_keys().steering().set_held(front::Steering::pad, 0);
        path.pad_stick(0, 0);
        if (trigger_down) path.pad_button(front::PadButton::fire, false);
        trigger_down = false;
    }
}

} // namespace

void start_pads() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    // Pads already there arrive as SDL_CONTROLLERDEVICEADDED events too.
    start_virtual_pad();
}

void stop_pads() {
    for (SDL_GameController* p : pads)
        SDL_GameControllerClose(p);
    pads.clear();
}

void pad_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        open_pad(event.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        close_pad(event.cdevice.which);
        return;
    default:
        break;
    }
    front::InputPath& path = input_path();
    if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP) {
        path.pad_button(pad_button_of(event.cbutton.button),
                        event.type == SDL_CONTROLLERBUTTONDOWN);
    } else if (event.type == SDL_CONTROLLERAXISMOTION) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.caxis.which);
        if (!pad) return;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            // Past a third of its travel the trigger is down, back under a quarter up.
            double t = axis_share(event.caxis.value);
            bool down = trigger_down ? t > 0.25 : t > 0.34;
            if (down != trigger_down && path.capture().focused())
                path.pad_button(front::PadButton::fire, down);
            if (path.capture().focused()) trigger_down = down;
        } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                   event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            path.pad_stick(axis_share(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)),
                           axis_share(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)));
        }
    }
}

} // namespace machine::sdl
