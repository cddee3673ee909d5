// A recording: everything a session took in from the outside, as text, one event a line,
// each at the machine time at which the game could first see it; written by the window as
// it goes, replayed by the runner. The format is described in README.md ("Recordings").
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/input_event.h"
#include "machine/dos.h"

namespace machine::core::recording {

constexpr int format_version = 1;
// Files kept in a recording are at most this long.
constexpr size_t largest_file = 16u << 20;

struct StoredFile {
    enum class State { content, absent, unreadable };
    std::string name;
    State state = State::absent;
    std::string bytes;
};

struct Header {
    std::string game_version;
    std::vector<std::string> arguments; // the game's own, after its name
    int64_t calendar_seconds = 0;       // the calendar clock at machine time 0
    // The dates are those of a zone this many seconds east of UTC (the player's, at the
    // start); without one, the calendar's own.
    bool has_zone = false;
    int zone_seconds = 0;
    Probes probes;
    std::vector<StoredFile> files;
};

// Writes a recording: the header, then each batch of events let in at one machine time,
// flushed at the end of the batch, so that a process killed at any moment leaves a
// recording whose complete lines replay.
class Writer {
  public:
    explicit Writer(FILE* out) : out_(out) {}
    bool header(const Header& header);
    // One event of the batch being let in now (the batch's events share a time).
    void event(const InputEvent& event);
    // The batch is complete: it reaches the file.
    void flush();
    // The game read DOS's date at machine time `cycles` and was given `date`.
    void date(uint64_t cycles, const DosDate& date);
    // The program ended with `status` at machine time `cycles`.
    void end(uint64_t cycles, int status);
    bool failed() const;

  private:
    void close_motion_line();
    void write_batch();
    std::string time_token(uint64_t from, uint64_t to) const;

    FILE* out_;
    std::vector<InputEvent> batch_;
    uint64_t previous_ = 0; // the time of the last event written
    // A line of relative motions, one item a step: more items join it while the motion
    // goes on at the same step.
    bool motion_open_ = false;
    bool motion_by_retrace_ = false;
    uint64_t motion_step_ = 0; // retraces or cycles
    int motion_items_ = 0;
    std::string last_item_;  // the item last written, which '=' repeats
    bool repeating_ = false; // a run of '=' is open
};

struct Parsed {
    Header header;
    bool header_complete = false;
    std::vector<InputEvent> events;
    std::vector<DosDate> dates; // the dates the game was given, in the order it read them
    bool ended = false;         // the end line was reached
    uint64_t end_cycles = 0;
    int end_status = 0;
    // The text stops before its end line (a process killed or a file cut short):
    // `events` holds the complete part.
    bool cut = false;
    int last_line = 0; // the number of the last line read whole
};

// Reads a recording. A malformed line gives false with "recording line N: why"; a text
// cut anywhere is not an error (`cut` says so) and keeps what it holds whole.
bool parse(const std::string& text, Parsed& out, std::string& error);

// A keystroke as the runner's scripts write it ("a", "#27", "esc", "up") and back.
std::string key_token(const InputEvent& key);
bool parse_key_token(const std::string& token, InputEvent& key);
// Decodes one UTF-8 character of `s` at `i`, advancing `i`.
uint32_t next_code_point(const std::string& s, size_t& i);

// Calendar seconds as YYYY-MM-DDTHH:MM:SS (the runner's --date) and back.
std::string calendar_text(int64_t seconds);
bool parse_calendar_text(const std::string& text, int64_t& seconds);

// A zone's distance from UTC as +HH:MM (or +HH:MM:SS), as the header writes it.
std::string zone_text(int seconds_east);

// The stored form of a file: zlib's deflate in base64.
std::string pack(const std::string& bytes);
bool unpack(const std::string& packed, size_t size, std::string& bytes);

} // namespace machine::core::recording
