// What the program is waiting for from the player, for whatever frames the picture to
// say so: the window's notes and title bar, the page's hint line (their words are in
// machine/front/notes.h). The picture itself shows none of it. All here, in the header:
// the program's libraries mark their waits, and each back end reads them, whatever order
// the linker meets them in.
//
// The program marks each of its waits with a WaitingFor for as long as it lasts; a front
// end reads waiting() (or waiting_serial(), which changes with every mark) when it likes.
// Nothing here touches the machine's state, so a recording replays the same with or
// without anyone reading.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace machine {

enum class Waiting : uint8_t {
    nothing = 0, // playing, or waiting for what the screen itself asks for
    key = 1,     // a game is over: any key goes on
    name = 2,    // the high-score table's name field: initials, then Enter
    date = 3,    // its date field: Enter keeps the date shown
    pause = 4,   // paused: a click of the right button goes on
};

namespace waiting_state {
// Atomics: a reader may run beside the game (a page's timer, a test's thread).
inline std::atomic<uint8_t> current{uint8_t(Waiting::nothing)};
inline std::atomic<uint32_t> serial{0};
inline void set(Waiting what) {
    current.store(uint8_t(what));
    serial.fetch_add(1);
}
} // namespace waiting_state

// The innermost wait now marked.
inline Waiting waiting() {
    return Waiting(waiting_state::current.load());
}

// Changes whenever a wait is marked or unmarked, so that a reader can tell a new wait
// from the same one.
inline uint32_t waiting_serial() {
    return waiting_state::serial.load();
}

// The game switched its sound off or on (its "s" key in play): a front end may say so
// for a moment. Like the waits, a mark that changes nothing the game or a recording sees.
namespace sound_state {
inline std::atomic<bool> on{true};
inline std::atomic<uint32_t> switches{0};
} // namespace sound_state
inline void sound_switched(bool on) {
    sound_state::on.store(on);
    sound_state::switches.fetch_add(1);
}
// Changes with every switch; sound_switched_on() tells which way the last went.
inline uint32_t sound_switches() {
    return sound_state::switches.load();
}
inline bool sound_switched_on() {
    return sound_state::on.load();
}

// The high-score table's new entry while the player makes it (its score, level, the name
// and date so far), from the moment it is put in the table until its save is over: a
// front end whose program may be ended without warning (a page in the background) keeps
// it apart. Like the waits, a mark that changes nothing the game or a recording sees.
struct EntrySoFar {
    bool present = false;
    uint32_t score = 0;
    int16_t level = 0;
    char name[4] = {}; // code page 437 bytes, as the table holds them
    char date[9] = {};
};
namespace entry_state {
inline std::mutex guard;
inline EntrySoFar current;
} // namespace entry_state
inline void mark_entry(uint32_t score, int16_t level, const char* name, const char* date) {
    std::lock_guard<std::mutex> hold(entry_state::guard);
    EntrySoFar& e = entry_state::current;
    e.present = true;
    e.score = score;
    e.level = level;
    std::strncpy(e.name, name, sizeof e.name - 1);
    e.name[sizeof e.name - 1] = 0;
    std::strncpy(e.date, date, sizeof e.date - 1);
    e.date[sizeof e.date - 1] = 0;
}
inline void entry_saved() {
    std::lock_guard<std::mutex> hold(entry_state::guard);
    entry_state::current = EntrySoFar{};
}
inline EntrySoFar entry_so_far() {
    std::lock_guard<std::mutex> hold(entry_state::guard);
    return entry_state::current;
}

// Marks a wait for its lifetime (through exceptions too); waits nest.
class WaitingFor {
  public:
    explicit WaitingFor(Waiting what) : outer_(waiting()) { waiting_state::set(what); }
    ~WaitingFor() { waiting_state::set(outer_); }
    WaitingFor(const WaitingFor&) = delete;
    WaitingFor& operator=(const WaitingFor&) = delete;

  private:
    Waiting outer_;
};

} // namespace machine
