// A recording: everything a session took in from the outside, as text, one event a line,
// each at the machine time at which the game could first see it; written by the window as
// it goes, replayed by the runner. The format is described in docs/developing.md
// ("Recording and replaying a session").
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/input_event.h"
#include "machine/dos.h"
#include "machine/timer.h"

namespace machine::core::recording {

constexpr int format_version = 1;
// The format's first line is this and its version ("snarlwyrm recording 1"): a file that
// begins so is a recording. The writer writes it, the reader looks for it.
constexpr char first_line_start[] = "snarlwyrm recording ";

// A recording is untrusted input: it comes from another player or a bug report. These
// bounds hold every real session with room to spare, and keep a reader's time and memory
// in proportion to the recording's own size.
// A day of restless play is about 16 MB: a recording may be four times that.
constexpr size_t largest_recording = size_t(64) << 20;
// The longest line is a file's (SNARL14.PIC deflated in base64, at most about 27 KB).
constexpr size_t largest_line = size_t(64) << 10;
// Machine time in a recording stays within 30 days, far inside what the machine's
// arithmetic holds exactly.
constexpr uint64_t latest_cycles = uint64_t(pit_input_hz) * 86400 * 30;
// A recording's lines expand to at most one event for each of its bytes, and a fixed
// allowance more (a real one writes several bytes an event).
constexpr size_t event_allowance = 65536;
constexpr size_t largest_events(size_t recording_bytes) {
    return recording_bytes + event_allowance;
}

// The game's own files, the only ones a recording keeps, each with the most of it that
// the game ever reads: its picture has 19828 bytes, its table 380 (a shorter, damaged
// file is kept as it is, of a longer one what the game reads).
struct GameFile {
    const char* name;
    size_t largest;
};
constexpr GameFile game_files[] = {{"SNARL14.PIC", 19828}, {"snarl.dat", 380}};
// The game's file of that name, or nullptr.
const GameFile* game_file(std::string_view name);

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
    int game_line = 0; // the number of the header's game line
};

// Reads and checks a recording held in memory; nothing is written anywhere, so the
// result can be played from memory as it is. A malformed line, or one past a bound
// above, gives false with "recording line N: why"; a text cut anywhere is not an error
// (`cut` says so) and keeps what it holds whole. Times never go back: each event is at
// or after the one before, all at or before `latest_cycles`. Files are only the game's
// own, each within its size.
bool parse(const std::string& text, Parsed& out, std::string& error);

// A keystroke as the runner's scripts write it ("a", "#27", "esc", "up") and back.
std::string key_token(const InputEvent& key);
bool parse_key_token(const std::string& token, InputEvent& key);

// The stored form of a file: zlib's deflate in base64.
std::string pack(const std::string& bytes);
bool unpack(const std::string& packed, size_t size, std::string& bytes);

} // namespace machine::core::recording
