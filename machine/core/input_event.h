// Input as the machine takes it in from the outside: one event, and the one way it enters
// the devices. The window's input, the runner's script and a replayed recording all go
// through `deliver`, so that each gives the devices exactly the same calls.
#pragma once
#include <cstdint>

namespace machine::core {

enum class InputKind : uint8_t {
    move,         // the pointer to screen pixel (a, b): the menu's absolute position
    motion,       // relative motion of (a, b) mickeys: play's captured mouse
    press,        // button a (0 left, 1 right) goes down
    release,      // button a comes up
    key,          // a keystroke delivering byte a
    extended_key, // a keystroke delivering 0 and then the scan code a
    quit,         // the user closes the window
};

struct InputEvent {
    uint64_t cycles = 0; // machine time at which the game can first see it
    InputKind kind = InputKind::move;
    int a = 0;
    int b = 0;
};

void deliver(const InputEvent& event);

// Input as the devices take it in, however it came (the page records it from here):
// each event as the one that `deliver` would turn into the same device calls, at the
// machine's time. Called by the mouse driver and the keyboard.
using InputObserver = void (*)(const InputEvent& event);
void set_input_observer(InputObserver observer);
void observe_input(InputKind kind, int a, int b = 0);

} // namespace machine::core
