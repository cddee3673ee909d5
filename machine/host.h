// What a back end supplies to the machine's core: the clock, sleeping, input, and the
// outputs (picture, sound, terminal). Each back end implements Host (machine/sdl,
// machine/headless, machine/web); a back end with more than one way to run (playing, or
// watching a recording) chooses its host once, where the program starts.
#pragma once
#include <cstdint>
#include <string>

namespace machine::host {

class Host {
  public:
    // Machine time in timer input cycles (1193182 a second) since the machine started. It
    // moves only in wait_until, so that what the game computes takes no machine time:
    // headless, virtually; in a window or a page, following real time while it is there.
    virtual uint64_t clock_cycles() = 0;

    // Sleeps until `cycles`, or until input arrives when `wake_on_input` is set; machine
    // time is then `cycles`, or the moment the input came.
    virtual void wait_until(uint64_t cycles, bool wake_on_input) = 0;

    // The earliest time at which input is known to come (a script's next event, a
    // stretched click's release); UINT64_MAX when unknown (a real user).
    virtual uint64_t next_input_cycles() = 0;

    // Delivers the input that has arrived by now into the core (mouse, keys, window
    // close). A back end with a real user lets input in only at the first call after
    // machine time has moved, stamped with that time, so that a replay can find the moment
    // again.
    virtual void poll_input() = 0;

    // A retrace has begun: the picture in the core is what the display shows now.
    virtual void retrace_started() = 0;

    // The game is about to use the display (a video BIOS query or a mode set). A back end
    // without one ends the program here with a message and status 1.
    virtual void display_needed() = 0;

    // The game set a video mode (the first one opens the window).
    virtual void video_mode_set(uint8_t mode) = 0;

    // The speaker changed at `cycles` (the time of the tick that changed it): 0 is silence.
    virtual void speaker_changed(uint64_t cycles, uint32_t divisor_or_zero) = 0;

    // The mouse driver's pointer state may need the host's attention: play (captured,
    // relative motion) or menu (the pointer follows the system pointer).
    virtual void mouse_mode_changed(bool relative) = 0;

    // The mouse driver placed its pointer (a reset centres it, function 4 sets it), at this
    // screen pixel of mode 0x13 (0..319, 0..199): where the pointer follows the system
    // pointer, the host moves that there too, so that the two never disagree.
    virtual void mouse_position_set(int screen_x, int screen_y) = 0;

    // The game's files may be shared with other copies of the program that the host's own
    // file locks do not reach (a browser's other tabs, which share one store). Called when
    // a file is opened under dos_open_locked, before it is opened: returns once the other
    // copies have let go (all of them, for `exclusive`) and what they stored is in the
    // files, or false (with words for the player in `why`) when they have not let go in
    // a few seconds; the open then fails, and the save says so. And when that handle is
    // closed: what this copy wrote is stored, and the others may go on; false (with
    // `why`) when it could not be stored (the browser's storage full), which the save
    // reports as not saved. By default nothing to do: the host's file locks are the whole
    // story.
    virtual bool shared_files_held(bool exclusive, std::string& why);
    virtual bool shared_files_released(std::string& why);

    // The machine waits for another program (its lock on one of the game's files) for
    // about `ms` milliseconds of real time, outside the game's time, which stands still
    // meanwhile. A host with a window keeps drawing it and answering its events (what the
    // player does meanwhile is kept for the game). By default, a plain sleep.
    virtual void wait_for_other_program(int ms);

  protected:
    ~Host() = default;
};

// The back end's host for playing (defined by each back end): the one the machine uses
// from the start, static construction included, until use() chooses another.
Host& playing_host();
// Chooses the host from now on; called once, where the program starts.
void use(Host& host);

namespace detail {
extern Host* chosen;
Host& first_use(); // the playing host, chosen at the first call
} // namespace detail
inline Host& current() {
    if (detail::chosen) [[likely]]
        return *detail::chosen;
    return detail::first_use();
}

// The core's calls, to the host in use.
inline uint64_t clock_cycles() {
    return current().clock_cycles();
}
inline void wait_until(uint64_t cycles, bool wake_on_input) {
    current().wait_until(cycles, wake_on_input);
}
inline uint64_t next_input_cycles() {
    return current().next_input_cycles();
}
inline void poll_input() {
    current().poll_input();
}
inline void retrace_started() {
    current().retrace_started();
}
inline void display_needed() {
    current().display_needed();
}
inline void video_mode_set(uint8_t mode) {
    current().video_mode_set(mode);
}
inline void speaker_changed(uint64_t cycles, uint32_t divisor_or_zero) {
    current().speaker_changed(cycles, divisor_or_zero);
}
inline void mouse_mode_changed(bool relative) {
    current().mouse_mode_changed(relative);
}
inline void mouse_position_set(int screen_x, int screen_y) {
    current().mouse_position_set(screen_x, screen_y);
}
inline bool shared_files_held(bool exclusive, std::string& why) {
    return current().shared_files_held(exclusive, why);
}
inline bool shared_files_released(std::string& why) {
    return current().shared_files_released(why);
}
inline void wait_for_other_program(int ms) {
    current().wait_for_other_program(ms);
}

} // namespace machine::host
