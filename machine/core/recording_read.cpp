// The recording format read back, cut or whole: every line checked against the format's
// bounds, times never going back.
#include "machine/core/recording.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "machine/core/dos_clock.h"
#include "machine/core/recording_detail.h"
#include "machine/core/text.h"
#include "machine/timer.h"

namespace machine::core::recording {
namespace {

using detail::after_retraces;
using detail::parse_number;

// The first line's start, without its space, for messages.
constexpr std::string_view magic(first_line_start, sizeof first_line_start - 2);
// Steps are read in full and their sums checked against the latest time.
constexpr int64_t largest_step = INT64_MAX;
constexpr int largest_mickeys = 1000000;

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

bool header_line(const std::string& text, Header& h, bool& has_game, bool& has_calendar,
                 bool& has_probes, std::string& why) {
    size_t space = text.find(' ');
    std::string key = text.substr(0, space);
    std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
    std::vector<std::string> w = words_of(rest);
    if (key == "game") {
        if (w.size() != 1) {
            why = "game needs its version";
            return false;
        }
        h.game_version = w[0];
        has_game = true;
    } else if (key == "argument") {
        std::string arg;
        if (!core::percent_unescaped(rest, arg)) {
            why = "bad argument";
            return false;
        }
        h.arguments.push_back(arg);
    } else if (key == "calendar") {
        if (w.size() != 1 || !parse_calendar_text(w[0], h.calendar_seconds)) {
            why = "calendar needs YYYY-MM-DDTHH:MM:SS";
            return false;
        }
        has_calendar = true;
    } else if (key == "zone") {
        // +HH:MM or -HH:MM, seconds after a further colon.
        int hours = 0, minutes = 0, seconds = 0;
        char sign = 0, tail = 0;
        int n = w.size() == 1 ? std::sscanf(w[0].c_str(), "%c%2d:%2d:%2d%c", &sign, &hours,
                                            &minutes, &seconds, &tail)
                              : 0;
        if ((n != 3 && n != 4) || (sign != '+' && sign != '-') || hours > 23 || minutes > 59 ||
            seconds > 59 || hours < 0 || minutes < 0 || seconds < 0) {
            why = "zone needs +HH:MM or -HH:MM";
            return false;
        }
        h.has_zone = true;
        h.zone_seconds = (sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60 + seconds);
    } else if (key == "probes") {
        Probes p;
        int seen = 0;
        for (const std::string& kv : w) {
            size_t eq = kv.find('=');
            int64_t v = -1;
            std::string k = kv.substr(0, eq);
            std::string value = eq == std::string::npos ? "" : kv.substr(eq + 1);
            if (k == "cpu" && parse_number(value, 0, 8, v))
                p.cpu = int(v), seen |= 1;
            else if (k == "fpu" && parse_number(value, 0, 3, v))
                p.fpu = int(v), seen |= 2;
            else if (k == "video" && parse_number(value, 0, 4, v))
                p.video = int(v), seen |= 4;
            else if (k == "mouse" && parse_number(value, 0, 1, v))
                p.mouse = v == 1, seen |= 8;
            else {
                why = "bad probe '" + shown(kv) + "'";
                return false;
            }
        }
        if (seen != 15) {
            why = "probes needs cpu, fpu, video and mouse";
            return false;
        }
        h.probes = p;
        has_probes = true;
    } else if (key == "file") {
        StoredFile f;
        if (w.size() < 2) {
            why = "file needs a name and its contents";
            return false;
        }
        const GameFile* game = game_file(w[0]);
        if (!game) {
            why = "file " + shown(w[0]) + " is not one of the game's (SNARL14.PIC, snarl.dat)";
            return false;
        }
        f.name = w[0];
        for (const StoredFile& other : h.files) {
            if (other.name == f.name) {
                why = "file " + f.name + " twice";
                return false;
            }
        }
        int64_t size = 0;
        if (w.size() == 2 && w[1] == "absent") {
            f.state = StoredFile::State::absent;
        } else if (w.size() == 2 && w[1] == "unreadable") {
            f.state = StoredFile::State::unreadable;
        } else if (w.size() == 3 && parse_number(w[1], 0, INT64_MAX, size) &&
                   size_t(size) > game->largest) {
            why = "file " + f.name + " of " + std::to_string(size) +
                  " bytes, more than the game reads of it (" + std::to_string(game->largest) + ")";
            return false;
        } else if (w.size() == 3 && parse_number(w[1], 0, int64_t(game->largest), size) &&
                   unpack(w[2], size_t(size), f.bytes)) {
            f.state = StoredFile::State::content;
        } else {
            why = "bad contents of file " + f.name;
            return false;
        }
        h.files.push_back(std::move(f));
    } else {
        why = "unknown header line '" + shown(key) + "'";
        return false;
    }
    return true;
}

} // namespace

// Reads a line of events: its items' events once each into `line`, and the pieces they
// make into `pieces` (a run of '=' one piece), from the time of the line before.
struct detail::LineReader {
    uint64_t latest; // no event after this
    uint64_t most;   // events the recording may hold in all
    uint64_t count;  // events on the lines before
    using Piece = decltype(EventStream::pieces_)::value_type;
    std::vector<InputEvent>& line;
    std::vector<Piece>& pieces;

    // What the line was, besides events.
    enum class Kind { events, date, end } kind = Kind::events;
    uint64_t time = 0; // of a date or the end
    DosDate date{};
    int status = 0;
    uint64_t events = 0; // on this line
    uint64_t last = 0;   // the time of its last event

    bool room_for(uint64_t more, std::string& why) const {
        if (more <= most && count + events <= most - more) return true;
        return too_many(why);
    }
    bool too_many(std::string& why) const {
        why = "more events than a recording of its size holds (at most " + std::to_string(most) +
              ")";
        return false;
    }
    static uint64_t after_steps(uint64_t at, bool by_retrace, uint64_t step, uint64_t k) {
        return by_retrace ? retrace_start_cycles(retrace_index_at(at) + k * step) : at + k * step;
    }
    // `k` steps after `at`, where that is no later than the latest.
    bool steps(uint64_t& at, bool by_retrace, uint64_t step, uint64_t k, std::string& why) const {
        uint64_t most_steps = by_retrace ? retrace_index_at(latest) - retrace_index_at(at)
                                         : latest - at;
        if (at > latest || step > most_steps / k) {
            why = beyond_the_latest();
            return false;
        }
        at = after_steps(at, by_retrace, step, k);
        if (at > latest) {
            why = beyond_the_latest();
            return false;
        }
        return true;
    }
    std::string beyond_the_latest() const {
        if (latest >= latest_cycles) return "a time past the 30 days a recording may last";
        char text[160];
        std::snprintf(text, sizeof text,
                      "a time past the %.1f hours a recording of its size may last (six hours, "
                      "and 0.1 s more for each of its bytes)",
                      double(latest) / pit_input_hz / 3600);
        return text;
    }
    // Events in one piece, at the end of `line`: one piece with the events before where
    // that was one too.
    void added(size_t from) {
        uint32_t size = uint32_t(line.size() - from);
        if (size == 0) return;
        if (!pieces.empty() && pieces.back().times == 0 &&
            pieces.back().from + pieces.back().size == from)
            pieces.back().size += size;
        else
            pieces.push_back({uint32_t(from), size});
        events += size;
        last = line.back().cycles;
    }

    // The time of a line's token, from the time before it; "" is that time itself.
    bool step(const std::string& token, uint64_t from, uint64_t& to, std::string& why) const {
        int64_t n = 0;
        if (token.empty()) {
            to = from;
        } else if (token[0] == '+') {
            if (!parse_number(token.substr(1), 0, largest_step, n)) {
                why = "bad time '" + shown(token) + "'";
                return false;
            }
            if (uint64_t(n) > latest - std::min(latest, from)) {
                why = beyond_the_latest();
                return false;
            }
            to = from + uint64_t(n);
        } else {
            if (token.size() > 1 && !parse_number(token.substr(1), 1, 1000000000, n)) {
                why = "bad time '" + shown(token) + "'";
                return false;
            }
            to = from;
            return steps(to, true, token.size() > 1 ? uint64_t(n) : 1, 1, why);
        }
        if (to > latest) {
            why = beyond_the_latest();
            return false;
        }
        return true;
    }

    // "DX[,DY]" joined by '+': the motions of one moment, in order.
    bool motion_item(const std::string& item, uint64_t cycles, size_t from, std::string& why) {
        size_t start = 0;
        for (;;) {
            size_t plus = item.find('+', start);
            std::string part = item.substr(start, plus == std::string::npos ? plus : plus - start);
            size_t comma = part.find(',');
            int64_t dx = 0, dy = 0;
            if (!parse_number(part.substr(0, comma), -largest_mickeys, largest_mickeys, dx) ||
                (comma != std::string::npos &&
                 !parse_number(part.substr(comma + 1), -largest_mickeys, largest_mickeys, dy))) {
                why = "bad motion '" + shown(item) + "'";
                return false;
            }
            if (!room_for(line.size() - from + 1, why)) return false;
            line.push_back({cycles, InputKind::motion, int(dx), int(dy)});
            if (plus == std::string::npos) return true;
            start = plus + 1;
        }
    }
    bool read(const std::string& text, uint64_t& previous, std::string& why) {
        line.clear();
        pieces.clear();
        kind = Kind::events;
        events = 0;
        std::vector<std::string> w = words_of(text);
        if (w.empty()) return true;
        std::string token;
        size_t c = 0;
        if (w[0][0] == '+' ||
            (w[0][0] == 'r' && (w[0].size() == 1 || std::isdigit(uint8_t(w[0][1]))))) {
            token = w[0];
            c = 1;
        }
        if (c >= w.size()) {
            why = "a time without an event";
            return false;
        }
        const std::string& command = w[c];
        std::vector<std::string> args(w.begin() + std::ptrdiff_t(c) + 1, w.end());
        uint64_t t = 0;
        if (!step(token, previous, t, why)) return false;
        auto one = [&](InputKind kind_of, int a = 0, int b = 0) {
            if (!room_for(1, why)) return false;
            size_t from = line.size();
            line.push_back({t, kind_of, a, b});
            added(from);
            previous = t;
            return true;
        };
        if (command == "m") {
            // Items one step apart ('.' a step without motion); the step is a retrace
            // until ":N" (cycles) or ":rK" (retraces) says otherwise.
            bool by_retrace = true;
            uint64_t step_size = 1;
            bool have_last = false; // the motions of the item before, to repeat
            uint32_t last_from = 0, last_size = 0;
            uint64_t at = t;
            int items = 0;
            for (const std::string& element : args) {
                if (element == ".") { // a step without motion
                    if (items++ > 0 && !steps(at, by_retrace, step_size, 1, why)) return false;
                    continue;
                }
                if (element.find_first_not_of('=') == std::string::npos) { // the same again
                    if (!have_last) {
                        why = "'=' before a motion";
                        return false;
                    }
                    uint64_t times = element.size();
                    if (times > most / last_size) return too_many(why);
                    if (!room_for(times * last_size, why)) return false;
                    uint64_t base = at;
                    if (!steps(at, by_retrace, step_size, times, why)) return false;
                    pieces.push_back({last_from, last_size, times, base, step_size, by_retrace});
                    events += times * last_size;
                    last = at;
                    ++items;
                    continue;
                }
                if (element[0] == ':') {
                    int64_t n = 0;
                    bool retraces = element.size() > 1 && element[1] == 'r';
                    std::string number = element.substr(retraces ? 2 : 1);
                    if (retraces && number.empty()) number = "1";
                    if (!parse_number(number, 1, retraces ? 1000000000 : largest_step, n)) {
                        why = "bad step '" + shown(element) + "'";
                        return false;
                    }
                    by_retrace = retraces;
                    step_size = uint64_t(n);
                    continue;
                }
                if (items++ > 0 && !steps(at, by_retrace, step_size, 1, why)) return false;
                size_t from = line.size();
                if (!motion_item(element, at, from, why)) return false;
                added(from);
                have_last = true;
                last_from = uint32_t(from);
                last_size = uint32_t(line.size() - from);
            }
            if (items == 0) {
                why = "m needs motions";
                return false;
            }
            previous = at;
            return true;
        }
        if (command == "move") {
            int64_t x = 0, y = 0;
            if (args.size() != 2 || !parse_number(args[0], -32768, 32767, x) ||
                !parse_number(args[1], -32768, 32767, y)) {
                why = "move needs X Y";
                return false;
            }
            return one(InputKind::move, int(x), int(y));
        }
        if (command == "press" || command == "release") {
            if (args.size() != 1 || (args[0] != "left" && args[0] != "right")) {
                why = command + " takes left or right";
                return false;
            }
            return one(command == "press" ? InputKind::press : InputKind::release,
                       args[0] == "right");
        }
        if (command == "key") {
            InputEvent key;
            if (args.size() != 1 || !parse_key_token(args[0], key)) {
                why = "unknown key '" + (args.empty() ? std::string() : shown(args[0])) + "'";
                return false;
            }
            return one(key.kind, key.a);
        }
        if (command == "quit") {
            if (!args.empty()) {
                why = "quit takes nothing";
                return false;
            }
            return one(InputKind::quit);
        }
        if (command == "date") {
            int64_t seconds = 0;
            if (args.size() != 1 || !parse_calendar_text(args[0] + "T00:00:00", seconds)) {
                why = "date needs YYYY-MM-DD";
                return false;
            }
            kind = Kind::date;
            date = calendar_date(seconds);
            time = previous = t;
            return true;
        }
        if (command == "end") {
            int64_t status_value = 0;
            if (args.size() != 1 || !parse_number(args[0], 0, 255, status_value)) {
                why = "end needs the exit status";
                return false;
            }
            kind = Kind::end;
            time = t;
            status = int(status_value);
            return true;
        }
        why = "unknown event '" + shown(command) + "'";
        return false;
    }
};

using detail::LineReader;

// ---- reading it --------------------------------------------------------------------

bool parse(std::string text_given, Parsed& out, std::string& error) {
    out = Parsed{};
    if (text_given.size() > largest_recording) {
        error = "the recording is longer than " + std::to_string(largest_recording) +
                " bytes, more than any session makes";
        return false;
    }
    // The events keep the text, to read them again as they are played.
    auto shared = std::make_shared<const std::string>(std::move(text_given));
    const std::string& text = *shared;
    EventStream scratch;
    LineReader reader{latest_for(text.size()), largest_events(text.size()), 0, scratch.line_,
                      scratch.pieces_};
    uint64_t previous = 0;
    Events& events = out.events;
    events.text_ = shared;
    bool has_game = false, has_calendar = false, has_probes = false;
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        bool whole = newline != std::string::npos;
        size_t length = (whole ? newline : text.size()) - at;
        ++number;
        auto fail = [&](const std::string& why) {
            error = "recording line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (length > largest_line)
            return fail("longer than " + std::to_string(largest_line) + " bytes");
        std::string line = text.substr(at, length);
        size_t line_at = at;
        at = whole ? newline + 1 : text.size();
        // The format is text: a control byte (a NUL inside a number, say) is never part of it.
        for (size_t i = 0; i < line.size(); ++i) {
            uint8_t c = uint8_t(line[i]);
            bool line_end = c == '\r' && i + 1 == line.size();
            if ((c < ' ' && c != '\t' && !line_end) || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                return fail(std::string("a control byte (") + hex + ")");
            }
        }
        if (!whole && number == 1) {
            std::string want = first_line_start;
            if (line.compare(0, want.size(), want, 0, std::min(line.size(), want.size())) != 0)
                return fail("not a recording (it begins with \"" + std::string(magic) + " N\")");
        }
        if (!whole) {
            // Cut short here. Of a line of motions, the items ended by a space are whole,
            // and so is every '=' of the last.
            size_t space = line.rfind(' ');
            if (space != std::string::npos && space + 1 < line.size() &&
                line.find_first_not_of('=', space + 1) == std::string::npos)
                space = line.size();
            std::string kept = space == std::string::npos ? "" : line.substr(0, space);
            std::vector<std::string> w = words_of(kept);
            bool motion = out.header_complete && !out.ended &&
                          ((w.size() >= 2 && w[0] == "m") || (w.size() >= 3 && w[1] == "m"));
            std::string why;
            if (motion) {
                if (!reader.read(kept, previous, why)) return fail(why);
                events.tail_ = kept;
                events.count_ += reader.events;
                if (reader.events) events.last_ = reader.last;
            }
            out.cut = true;
            return true;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            std::vector<std::string> w = words_of(line);
            int64_t version = 0;
            if (line.compare(0, magic.size(), magic) != 0 || w.size() != 3 ||
                !parse_number(w[2], 1, 1000000, version))
                return fail("not a recording (it begins with \"" + std::string(magic) + " N\")");
            if (version > format_version)
                return fail("format " + std::to_string(version) + " is newer than this runner's (" +
                            std::to_string(format_version) + ")");
            out.last_line = number;
            continue;
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            out.last_line = number;
            if (out.header_complete) events.to_ = at;
            continue;
        }
        std::string why;
        if (!out.header_complete) {
            if (line == "events") {
                if (!has_game || !has_calendar || !has_probes)
                    return fail("the header lacks its game, calendar or probes line");
                out.header_complete = true;
                events.from_ = events.to_ = at;
            } else if (!header_line(line, out.header, has_game, has_calendar, has_probes, why)) {
                return fail(why);
            } else if (line.compare(0, 5, "game ") == 0) {
                out.game_line = number;
            }
        } else {
            if (out.ended) return fail("the recording goes on after its end");
            reader.count = events.count_;
            if (!reader.read(line, previous, why)) return fail(why);
            if (reader.kind == LineReader::Kind::date) out.dates.push_back(reader.date);
            if (reader.kind == LineReader::Kind::end) {
                out.ended = true;
                out.end_cycles = reader.time;
                out.end_status = reader.status;
            }
            events.count_ += reader.events;
            if (reader.events) events.last_ = reader.last;
            events.to_ = at;
        }
        (void)line_at;
        out.last_line = number;
    }
    out.cut = !out.ended;
    return true;
}

// ---- its events, as they are played ---------------------------------------------------

std::vector<InputEvent> Events::all() const {
    std::vector<InputEvent> all;
    all.reserve(count_);
    for (EventStream s(*this); s.peek(); s.take())
        all.push_back(*s.peek());
    return all;
}

EventStream::EventStream(const Events& events)
    : text_(events.text_), at_(events.from_), to_(events.to_), tail_(events.tail_),
      tail_done_(events.tail_.empty()) {
    have_ = fill();
}

void EventStream::take() {
    if (!have_) return;
    ++taken_;
    have_ = fill();
}

// The next event into next_: from the line being read, or from the next line of events.
bool EventStream::fill() {
    for (;;) {
        if (piece_ < pieces_.size()) {
            const Piece& p = pieces_[piece_];
            next_ = line_[p.from + index_];
            if (p.times)
                next_.cycles = LineReader::after_steps(p.base, p.by_retrace, p.step, repeat_ + 1);
            if (++index_ == p.size) {
                index_ = 0;
                if (!p.times || ++repeat_ == p.times) {
                    repeat_ = 0;
                    ++piece_;
                }
            }
            return true;
        }
        std::string line;
        if (text_ && at_ < to_) {
            size_t newline = text_->find('\n', at_);
            size_t end = newline == std::string::npos || newline > to_ ? to_ : newline;
            line = text_->substr(at_, end - at_);
            at_ = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
        } else if (!tail_done_) {
            line = tail_;
            tail_done_ = true;
        } else {
            return false;
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // Read and checked already: a line reads again as it did.
        LineReader reader{latest_cycles, UINT64_MAX, 0, line_, pieces_};
        std::string why;
        piece_ = index_ = 0;
        repeat_ = 0;
        if (!reader.read(line, previous_, why) || reader.kind == LineReader::Kind::end) {
            pieces_.clear();
            at_ = to_;
            tail_done_ = true;
        }
    }
}

} // namespace machine::core::recording
