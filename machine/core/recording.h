// A recording: everything a session took in from the outside, as text, one event a line,
// each at the machine time at which the game could first see it; written by the window as
// it goes, replayed by the runner. The format is described in docs/developing.md
// ("Recording and replaying a session").
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/input_event.h"
#include "machine/dos.h"
#include "machine/timer.h"

namespace machine::core::recording {

struct Parsed;
bool parse(std::string text, Parsed& out, std::string& error);
namespace detail {
struct LineReader;
}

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
// A replay costs as much as the time it covers: a recording may cover six hours, and a
// tenth of a second more for each of its bytes (a minute of restless play writes some
// 11,000 bytes, of a still mouse none), so that what it costs is bounded by its size.
constexpr uint64_t span_allowance = uint64_t(pit_input_hz) * 3600 * 6;
constexpr uint64_t span_per_byte = pit_input_hz / 10;
constexpr uint64_t latest_for(size_t recording_bytes) {
    uint64_t span = span_allowance + span_per_byte * recording_bytes;
    return span < latest_cycles ? span : latest_cycles;
}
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

// The events of a recording, kept as its text holds them and read again as they are
// played, so that a run of '=' (the motion before, once more a step later) is never more
// than its bytes: the memory a recording takes stays close to its size, whatever it
// holds. Every line was checked when the recording was read.
class Events {
  public:
    uint64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The time of the last event (0 when there is none).
    uint64_t last_cycles() const { return last_; }
    // All of them, one by one: for tools and tests, as large as they are many.
    std::vector<InputEvent> all() const;

  private:
    friend class EventStream;
    friend bool parse(std::string text, Parsed& out, std::string& error);
    std::shared_ptr<const std::string> text_;
    size_t from_ = 0, to_ = 0; // the whole lines from the events line on
    std::string tail_;         // the whole part of a line of motions cut short after them
    uint64_t count_ = 0, last_ = 0;
};

// The events in their order, read from the recording's text as they are asked for.
class EventStream {
  public:
    EventStream() = default;
    explicit EventStream(const Events& events);
    // The next event, not yet taken; nullptr after the last.
    const InputEvent* peek() const { return have_ ? &next_ : nullptr; }
    // Takes the next event.
    void take();
    uint64_t taken() const { return taken_; }

  private:
    bool fill();

    std::shared_ptr<const std::string> text_;
    size_t at_ = 0, to_ = 0;
    std::string tail_;
    bool tail_done_ = true;
    uint64_t previous_ = 0; // the time the next line counts from
    // The line being read: its items' events once each, and the pieces they make (an
    // item's events, or a run of repeats of them).
    std::vector<InputEvent> line_;
    struct Piece {
        uint32_t from = 0, size = 0;
        uint64_t times = 0; // repeats; 0: the events themselves
        uint64_t base = 0, step = 0;
        bool by_retrace = false;
    };
    std::vector<Piece> pieces_;
    size_t piece_ = 0, index_ = 0; // the next event: in this piece, at this place
    uint64_t repeat_ = 0;          // ... and this repeat of it
    bool have_ = false;
    InputEvent next_;
    uint64_t taken_ = 0;
    friend struct detail::LineReader;
    friend bool parse(std::string text, Parsed& out, std::string& error);
};

struct Parsed {
    Header header;
    bool header_complete = false;
    Events events;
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

// Reads and checks a recording held in memory (kept by the events, which are read from
// it again as they are played); nothing is written anywhere. A malformed line, or one
// past a bound above, gives false with "recording line N: why"; a text cut anywhere is
// not an error (`cut` says so) and keeps what it holds whole. Times never go back: each
// event is at or after the one before, all at or before latest_for(the text's size).
// Files are only the game's own, each within its size.
bool parse(std::string text, Parsed& out, std::string& error);

// A keystroke as the runner's scripts write it ("a", "#27", "esc", "up") and back.
std::string key_token(const InputEvent& key);
bool parse_key_token(const std::string& token, InputEvent& key);

// The stored form of a file: zlib's deflate in base64.
std::string pack(const std::string& bytes);
bool unpack(const std::string& packed, size_t size, std::string& bytes);

} // namespace machine::core::recording
