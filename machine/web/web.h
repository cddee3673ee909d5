// The web back end's parts and what they share: the clock and the waits (host.cpp), the
// input from the page (input.cpp), the picture for the canvas (picture.cpp), the sound
// (audio.cpp) and the run (program.cpp). The page itself (page.js) calls the functions
// marked as the page's; they are exported from the WebAssembly module.
#pragma once
#include <cstdint>

#include "machine/dos.h"

#include "machine/front/capture.h"
#include "machine/program.h"
#include "machine/web/clock.h"

namespace machine::web {

// The page's real time in milliseconds (performance.now).
double real_ms();
MachineClock& machine_clock();

// Input the page has queued and the game has not yet been given.
bool input_waiting();
// Gives the queued input to the machine; called where machine time has just moved.
void deliver_input();
// While the machine catches up on the ticks of a long sleep, input is held for the
// moment it has caught up.
void hold_input(bool hold);
front::MouseCapture& capture();
// Back on the page in play, the machine stands still until a click or key.
bool waiting_for_click();
// Makes the page match the capture (its pointer lock and its cursor), when it has
// changed. Called as the game sleeps: the page can act only then, and a capture that the
// game lets go and takes again in one go (a new life sets the mouse up anew) never
// reaches it.
void sync_mouse();
// The page is closing (its pagehide): the game is told as a closed window tells it, and
// until it has looked, none of its waits waits (the page has no time left to give).
void close_program();
bool close_pending();
// The program has ended: input is no longer taken, and the mouse is the player's.
void program_ended();

// The game is about to sleep (`frame_wait`: for a frame, not for input): a picture it
// has finished is latched for the canvas at once, at most once a retrace period.
void game_sleeps(bool frame_wait);
// A retrace began: the core has latched the picture.
void picture_latched();
// The screen may show something new without a retrace (the program has ended, the mouse
// moved while the machine stands still).
void screen_may_have_changed();

// The page's settings as they reach the input path: the mouse's speed, the pad's speed
// and dead zone, the picture's size on the page (the units of the pointer's motion).
void mouse_speed_set(double speed);
void pad_steering_set(double speed, double dead_zone);
void picture_size_set(double width, double height);
// `[` or `]` changed the mouse's speed: the page keeps it (player_settings.cpp).
void mouse_speed_changed(double speed);
// The mouse driver placed its pointer: a place the pads or the keys gave it is forgotten.
void driver_placed_pointer();
// The speaker's loudness from the settings, as a factor.
float volume_gain();

void push_speaker_change(uint64_t cycles, uint32_t divisor);
// The speaker is silent and has been for a second: a tick cannot be heard.
bool speaker_quiet(uint64_t now);

// The session's recording (recorder.cpp): begun before the program runs, told of each
// retrace and of the mouse's set-up (play ending is a game ending), ended with its status.
void start_recording(int argc, char** argv, TableReader read_table);
void recording_at_retrace();
void recording_mouse_mode(bool relative);
void end_recording(int status);
// DOS's date when the game reads it: the computer's clock now, in the player's zone;
// recorded, so that a replay gives the game the same date.
DosDate read_date();
// The screen's hash at every retrace, when the page asks for them (its tests).
void start_frame_hashes();
void end_frame_hashes();

// Watching a recording instead of playing (watch.cpp): whether the page gives one, and
// the run, on a host of its own (the recording's time and input).
namespace watch {
bool requested();
int run(ProgramEntry entry);
} // namespace watch
// The clock the sound follows, and whether it is silent: machine time, unless a watched
// recording sets its own.
using AudioClock = uint64_t (*)(bool& held);
void set_audio_clock(AudioClock clock);
// The machine went away or came back: the sound stops with it.
void audio_away(bool away);

} // namespace machine::web
