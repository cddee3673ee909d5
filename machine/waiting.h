// What the program is waiting for from the player, for whatever frames the picture to
// say so: the window's title bar, the page's hint line. The picture itself shows none
// of it. All here, in the header: the program's libraries mark their waits, and each
// back end reads them, whatever order the linker meets them in.
//
// The program marks each of its waits with a WaitingFor for as long as it lasts; a
// front end reads waiting() (or waiting_serial(), which changes with every mark) when
// it likes, and waiting_hint() gives the words for it. Nothing here touches the
// machine's state, so a recording replays the same with or without anyone reading.
#pragma once
#include <atomic>
#include <cstdint>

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

// A few lowercase words for a player, "press a key"; "" for nothing.
inline const char* waiting_hint(Waiting what) {
    switch (what) {
    case Waiting::key:
        return "press a key";
    case Waiting::name:
        return "type your initials, then Enter; Enter again for the date";
    case Waiting::date:
        return "Enter keeps the date, or type another and Enter";
    case Waiting::pause:
        return "paused, click the right button";
    case Waiting::nothing:
        break;
    }
    return "";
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
