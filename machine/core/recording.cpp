// The recording format: writing it as a session goes, and reading it back, cut or whole.
#include "machine/core/recording.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "machine/core/cp437.h"
#include "machine/core/dos_clock.h"
#include "machine/core/text.h"
#include "machine/core/zlib_stream.h"
#include "machine/keyboard.h"
#include "machine/timer.h"

namespace machine::core::recording {
namespace {

constexpr char magic[] = "snarlwyrm recording";
// Items on one line of motion: about a second of play.
constexpr int motion_items_per_line = 64;
// Steps are read in full and their sums checked against the latest time.
constexpr long largest_step = LONG_MAX;
constexpr int largest_mickeys = 1000000;

bool retrace_start(uint64_t t) {
    return retrace_start_cycles(retrace_index_at(t)) == t;
}

uint64_t after_retraces(uint64_t from, uint64_t k) {
    return retrace_start_cycles(retrace_index_at(from) + k);
}

const char* button_name(int b) {
    return b ? "right" : "left";
}

bool parse_long(const std::string& s, long lo, long hi, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long x = std::strtol(s.c_str(), &end, 10);
    // Every byte is the number's: a NUL inside it ends the text strtol sees, not the word.
    if (end != s.c_str() + s.size() || errno || x < lo || x > hi) return false;
    v = x;
    return true;
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// "DX[,DY]" joined by '+': the motions of one moment, in order.
bool parse_motion_item(const std::string& item, uint64_t cycles, std::vector<InputEvent>& out,
                       size_t most) {
    size_t start = 0;
    for (;;) {
        size_t plus = item.find('+', start);
        std::string part = item.substr(start, plus == std::string::npos ? plus : plus - start);
        size_t comma = part.find(',');
        long dx = 0, dy = 0;
        if (!parse_long(part.substr(0, comma), -largest_mickeys, largest_mickeys, dx)) return false;
        if (comma != std::string::npos &&
            !parse_long(part.substr(comma + 1), -largest_mickeys, largest_mickeys, dy))
            return false;
        if (out.size() >= most) return false;
        out.push_back({cycles, InputKind::motion, int(dx), int(dy)});
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

struct EventReader {
    Parsed& out;
    size_t most_events; // for the recording's size
    uint64_t previous = 0;

    bool room_for(size_t more, std::string& why) const {
        if (out.events.size() + more <= most_events) return true;
        why = "more events than a recording of its size holds (at most " +
              std::to_string(most_events) + ")";
        return false;
    }
    uint64_t next_step(uint64_t at, bool by_retrace, uint64_t step_size) const {
        return by_retrace ? after_retraces(at, step_size) : at + step_size;
    }

    // The time of a line's token, from the time before it; "" is that time itself.
    bool step(const std::string& token, uint64_t from, uint64_t& to, std::string& why) const {
        long n = 0;
        if (token.empty()) {
            to = from;
        } else if (token[0] == '+') {
            if (!parse_long(token.substr(1), 0, largest_step, n)) {
                why = "bad time '" + shown(token) + "'";
                return false;
            }
            to = from + uint64_t(n);
        } else {
            if (token.size() > 1 && !parse_long(token.substr(1), 1, 1000000000, n)) {
                why = "bad time '" + shown(token) + "'";
                return false;
            }
            to = after_retraces(from, token.size() > 1 ? uint64_t(n) : 1);
        }
        if (to > latest_cycles) {
            why = beyond_the_latest();
            return false;
        }
        return true;
    }
    static std::string beyond_the_latest() {
        return "a time past the 30 days a recording may last";
    }

    bool line(const std::string& text, std::string& why) {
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
        std::vector<std::string> args(w.begin() + long(c) + 1, w.end());
        uint64_t t = 0;
        if (!step(token, previous, t, why)) return false;
        auto one = [&](InputKind kind, int a = 0, int b = 0) {
            if (!room_for(1, why)) return false;
            out.events.push_back({t, kind, a, b});
            previous = t;
            return true;
        };
        if (command == "m") {
            // Items one step apart ('.' a step without motion); the step is a retrace
            // until ":N" (cycles) or ":rK" (retraces) says otherwise.
            bool by_retrace = true;
            uint64_t step_size = 1;
            std::vector<InputEvent> last; // the motions of the item before
            uint64_t at = t;
            int items = 0;
            for (const std::string& element : args) {
                if (element == ".") { // a step without motion
                    if (items++ > 0) at = next_step(at, by_retrace, step_size);
                    if (at > latest_cycles) {
                        why = beyond_the_latest();
                        return false;
                    }
                    continue;
                }
                if (element.find_first_not_of('=') == std::string::npos) { // the same again
                    if (last.empty()) {
                        why = "'=' before a motion";
                        return false;
                    }
                    for (size_t k = 0; k < element.size(); ++k) {
                        at = next_step(at, by_retrace, step_size);
                        if (at > latest_cycles) {
                            why = beyond_the_latest();
                            return false;
                        }
                        if (!room_for(last.size(), why)) return false;
                        for (InputEvent e : last) {
                            e.cycles = at;
                            out.events.push_back(e);
                        }
                    }
                    ++items;
                    continue;
                }
                if (element[0] == ':') {
                    long n = 0;
                    bool retraces = element.size() > 1 && element[1] == 'r';
                    std::string number = element.substr(retraces ? 2 : 1);
                    if (retraces && number.empty()) number = "1";
                    if (!parse_long(number, 1, retraces ? 1000000000 : largest_step, n)) {
                        why = "bad step '" + shown(element) + "'";
                        return false;
                    }
                    by_retrace = retraces;
                    step_size = uint64_t(n);
                    continue;
                }
                if (items++ > 0) at = next_step(at, by_retrace, step_size);
                if (at > latest_cycles) {
                    why = beyond_the_latest();
                    return false;
                }
                size_t before = out.events.size();
                if (!parse_motion_item(element, at, out.events, most_events)) {
                    if (!room_for(out.events.size() - before + 1, why)) return false;
                    why = "bad motion '" + shown(element) + "'";
                    return false;
                }
                last.assign(out.events.begin() + long(before), out.events.end());
            }
            if (items == 0) {
                why = "m needs motions";
                return false;
            }
            previous = at;
            return true;
        }
        if (command == "move") {
            long x = 0, y = 0;
            if (args.size() != 2 || !parse_long(args[0], -32768, 32767, x) ||
                !parse_long(args[1], -32768, 32767, y)) {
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
            out.dates.push_back(calendar_date(seconds));
            previous = t;
            return true;
        }
        if (command == "end") {
            long status = 0;
            if (args.size() != 1 || !parse_long(args[0], 0, 255, status)) {
                why = "end needs the exit status";
                return false;
            }
            out.ended = true;
            out.end_cycles = t;
            out.end_status = int(status);
            return true;
        }
        why = "unknown event '" + shown(command) + "'";
        return false;
    }
};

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
            long v = -1;
            std::string k = kv.substr(0, eq);
            std::string value = eq == std::string::npos ? "" : kv.substr(eq + 1);
            if (k == "cpu" && parse_long(value, 0, 8, v))
                p.cpu = int(v), seen |= 1;
            else if (k == "fpu" && parse_long(value, 0, 3, v))
                p.fpu = int(v), seen |= 2;
            else if (k == "video" && parse_long(value, 0, 4, v))
                p.video = int(v), seen |= 4;
            else if (k == "mouse" && parse_long(value, 0, 1, v))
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
        long size = 0;
        if (w.size() == 2 && w[1] == "absent") {
            f.state = StoredFile::State::absent;
        } else if (w.size() == 2 && w[1] == "unreadable") {
            f.state = StoredFile::State::unreadable;
        } else if (w.size() == 3 && parse_long(w[1], 0, LONG_MAX, size) &&
                   size_t(size) > game->largest) {
            why = "file " + f.name + " of " + std::to_string(size) +
                  " bytes, more than the game reads of it (" + std::to_string(game->largest) + ")";
            return false;
        } else if (w.size() == 3 && parse_long(w[1], 0, long(game->largest), size) &&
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

// ---- keys and dates ------------------------------------------------------------------

namespace {
const struct {
    const char* name;
    int value;
    bool extended;
} key_names[] = {{"esc", key_esc, false},    {"enter", key_enter, false},
                 {"space", ' ', false},      {"backspace", key_backspace, false},
                 {"tab", key_tab, false},    {"up", scan_up, true},
                 {"down", scan_down, true},  {"left", scan_left, true},
                 {"right", scan_right, true}};
} // namespace

std::string key_token(const InputEvent& key) {
    bool extended = key.kind == InputKind::extended_key;
    for (auto& n : key_names) {
        if (n.value == key.a && n.extended == extended) return n.name;
    }
    if (extended) return "x#" + std::to_string(key.a);
    if (key.a > ' ' && key.a < 0x7F && key.a != '#') return std::string(1, char(key.a));
    return "#" + std::to_string(key.a);
}

bool parse_key_token(const std::string& k, InputEvent& e) {
    for (auto& n : key_names) {
        if (k == n.name) {
            e.kind = n.extended ? InputKind::extended_key : InputKind::key;
            e.a = n.value;
            return true;
        }
    }
    long v = 0;
    if (k.size() > 2 && k.compare(0, 2, "x#") == 0) {
        if (!parse_long(k.substr(2), 0, 255, v)) return false;
        e.kind = InputKind::extended_key;
        e.a = int(v);
        return true;
    }
    e.kind = InputKind::key;
    if (k.size() > 1 && k[0] == '#') {
        if (!parse_long(k.substr(1), 0, 255, v)) return false;
        e.a = int(v);
        return true;
    }
    int32_t u = single_code_point(k);
    int b = u < 0 ? -1 : cp437_from_unicode(uint32_t(u));
    if (b < 0) return false;
    e.a = b;
    return true;
}

std::string pack(const std::string& bytes) {
    std::string packed;
    return zlib_compress(bytes, packed) ? core::base64(packed) : "";
}

bool unpack(const std::string& text, size_t size, std::string& bytes) {
    size_t largest = 0;
    for (const GameFile& f : game_files)
        largest = std::max(largest, f.largest);
    if (size > largest) return false;
    std::string packed;
    return core::unbase64(text, packed) && zlib_uncompress(packed, size, bytes);
}

const GameFile* game_file(std::string_view name) {
    for (const GameFile& f : game_files)
        if (name == f.name) return &f;
    return nullptr;
}

// ---- writing -------------------------------------------------------------------------

bool Writer::header(const Header& h) {
    std::string text = std::string(magic) + " " + std::to_string(format_version) + "\n";
    text += "# replay: snarlwyrm-headless --replay FILE\n";
    text += "game " + h.game_version + "\n";
    for (const std::string& a : h.arguments)
        text += "argument " + core::percent_escaped(a) + "\n";
    text += "calendar " + calendar_text(h.calendar_seconds) + "\n";
    if (h.has_zone) text += "zone " + zone_text(h.zone_seconds) + "\n";
    text += "probes cpu=" + std::to_string(h.probes.cpu) + " fpu=" + std::to_string(h.probes.fpu) +
            " video=" + std::to_string(h.probes.video) + " mouse=" + (h.probes.mouse ? "1" : "0") +
            "\n";
    for (const StoredFile& f : h.files) {
        text += "file " + f.name + " ";
        switch (f.state) {
        case StoredFile::State::absent:
            text += "absent";
            break;
        case StoredFile::State::unreadable:
            text += "unreadable";
            break;
        case StoredFile::State::content:
            text += std::to_string(f.bytes.size()) + " " + pack(f.bytes);
            break;
        }
        text += "\n";
    }
    text += "events\n";
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
    return !failed();
}

void Writer::event(const InputEvent& e) {
    batch_.push_back(e);
}

void Writer::flush() {
    if (!batch_.empty()) write_batch();
    batch_.clear();
    std::fflush(out_);
}

void Writer::date(uint64_t cycles, const DosDate& d) {
    flush();
    close_motion_line();
    uint64_t t = std::max(cycles, previous_);
    std::string line = time_token(previous_, t);
    char text[32];
    std::snprintf(text, sizeof text, "date %04d-%02d-%02d\n", int(d.year), int(d.month),
                  int(d.day));
    line += (line.empty() ? "" : " ") + std::string(text);
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    previous_ = t;
}

void Writer::end(uint64_t cycles, int status) {
    flush();
    close_motion_line();
    std::string line = time_token(previous_, std::max(cycles, previous_));
    line += (line.empty() ? "" : " ") + std::string("end ") + std::to_string(status) + "\n";
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
}

bool Writer::failed() const {
    return std::ferror(out_) != 0;
}

std::string Writer::time_token(uint64_t from, uint64_t to) const {
    if (to == from) return "";
    if (retrace_start(to)) {
        uint64_t k = retrace_index_at(to) - retrace_index_at(from);
        return k == 1 ? "r" : "r" + std::to_string(k);
    }
    return "+" + std::to_string(to - from);
}

void Writer::close_motion_line() {
    if (!motion_open_) return;
    std::fputc('\n', out_);
    motion_open_ = false;
    repeating_ = false;
}

void Writer::write_batch() {
    // Times never go back; a batch is at one time.
    uint64_t t = std::max(batch_.front().cycles, previous_);
    auto item_of = [&](size_t from, size_t to) {
        std::string item;
        for (size_t i = from; i < to; ++i) {
            if (i > from) item += '+';
            item += std::to_string(batch_[i].a);
            if (batch_[i].b) item += "," + std::to_string(batch_[i].b);
        }
        return item;
    };
    bool all_motion = true;
    for (const InputEvent& e : batch_)
        all_motion = all_motion && e.kind == InputKind::motion;
    if (all_motion && motion_open_ && motion_items_ < motion_items_per_line && t > previous_ &&
        t - previous_ < pit_input_hz) {
        auto step = [&](uint64_t from) {
            return motion_by_retrace_ ? after_retraces(from, motion_step_) : from + motion_step_;
        };
        std::string item = item_of(0, batch_.size());
        bool again = item == last_item_; // told by '=', one a step
        if (again && repeating_ && step(previous_) == t) {
            std::fputc('=', out_);
            ++motion_items_;
            previous_ = t;
            return;
        }
        // A few steps without motion are told by '.', one a step.
        std::string text = repeating_ ? " " : "";
        uint64_t next = step(previous_);
        for (int gap = 0; gap < 3 && next < t; ++gap)
            next = step(next);
        if (next == t) {
            for (uint64_t at = step(previous_); at < t; at = step(at))
                text += ". ";
        } else {
            // A new step for the items from here on.
            motion_by_retrace_ = retrace_start(t);
            if (motion_by_retrace_) {
                motion_step_ = retrace_index_at(t) - retrace_index_at(previous_);
                text += motion_step_ == 1 ? ":r " : ":r" + std::to_string(motion_step_) + " ";
            } else {
                motion_step_ = t - previous_;
                text += ":" + std::to_string(motion_step_) + " ";
            }
        }
        text += again ? "=" : item + " ";
        repeating_ = again;
        std::fputs(text.c_str(), out_);
        last_item_ = item;
        ++motion_items_;
        previous_ = t;
        return;
    }
    close_motion_line();
    std::string token = time_token(previous_, t);
    std::string text;
    bool first = true;
    for (size_t i = 0; i < batch_.size();) {
        const InputEvent& e = batch_[i];
        std::string line = first && !token.empty() ? token + " " : "";
        first = false;
        if (e.kind == InputKind::motion) {
            size_t j = i;
            while (j < batch_.size() && batch_[j].kind == InputKind::motion)
                ++j;
            line += "m " + item_of(i, j) + " ";
            // The last thing in the batch: later motion may join the line.
            if (j == batch_.size()) {
                last_item_ = item_of(i, j);
                repeating_ = false;
                motion_open_ = true;
                motion_by_retrace_ = true;
                motion_step_ = 1;
                motion_items_ = 1;
            } else {
                line += "\n";
            }
            text += line;
            i = j;
            continue;
        }
        switch (e.kind) {
        case InputKind::move:
            line += "move " + std::to_string(e.a) + " " + std::to_string(e.b);
            break;
        case InputKind::press:
            line += std::string("press ") + button_name(e.a);
            break;
        case InputKind::release:
            line += std::string("release ") + button_name(e.a);
            break;
        case InputKind::key:
        case InputKind::extended_key:
            line += "key " + key_token(e);
            break;
        case InputKind::quit:
            line += "quit";
            break;
        case InputKind::motion:
            break;
        }
        text += line + "\n";
        ++i;
    }
    std::fputs(text.c_str(), out_);
    previous_ = t;
}

// ---- reading -------------------------------------------------------------------------

bool parse(const std::string& text, Parsed& out, std::string& error) {
    out = Parsed{};
    if (text.size() > largest_recording) {
        error = "the recording is longer than " + std::to_string(largest_recording) +
                " bytes, more than any session makes";
        return false;
    }
    EventReader reader{out, largest_events(text.size())};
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
            std::string want = std::string(magic) + " ";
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
            std::vector<std::string> w =
                words_of(space == std::string::npos ? "" : line.substr(0, space));
            bool motion = out.header_complete && !out.ended &&
                          ((w.size() >= 2 && w[0] == "m") || (w.size() >= 3 && w[1] == "m"));
            std::string why;
            if (motion && !reader.line(line.substr(0, space), why)) return fail(why);
            out.cut = true;
            return true;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            std::vector<std::string> w = words_of(line);
            long version = 0;
            if (line.compare(0, sizeof magic - 1, magic) != 0 || w.size() != 3 ||
                !parse_long(w[2], 1, 1000000, version))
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
            continue;
        }
        std::string why;
        if (!out.header_complete) {
            if (line == "events") {
                if (!has_game || !has_calendar || !has_probes)
                    return fail("the header lacks its game, calendar or probes line");
                out.header_complete = true;
            } else if (!header_line(line, out.header, has_game, has_calendar, has_probes, why)) {
                return fail(why);
            } else if (line.compare(0, 5, "game ") == 0) {
                out.game_line = number;
            }
        } else {
            if (out.ended) return fail("the recording goes on after its end");
            if (!reader.line(line, why)) return fail(why);
        }
        out.last_line = number;
    }
    out.cut = !out.ended;
    return true;
}

} // namespace machine::core::recording
