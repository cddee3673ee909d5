// The recording format read back, cut or whole: every line checked against the format's
// bounds, times never going back.
#include "machine/core/recording.h"

#include <algorithm>
#include <cctype>
#include <climits>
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

// "DX[,DY]" joined by '+': the motions of one moment, in order.
bool parse_motion_item(const std::string& item, uint64_t cycles, std::vector<InputEvent>& out,
                       size_t most) {
    size_t start = 0;
    for (;;) {
        size_t plus = item.find('+', start);
        std::string part = item.substr(start, plus == std::string::npos ? plus : plus - start);
        size_t comma = part.find(',');
        int64_t dx = 0, dy = 0;
        if (!parse_number(part.substr(0, comma), -largest_mickeys, largest_mickeys, dx)) return false;
        if (comma != std::string::npos &&
            !parse_number(part.substr(comma + 1), -largest_mickeys, largest_mickeys, dy))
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
        int64_t n = 0;
        if (token.empty()) {
            to = from;
        } else if (token[0] == '+') {
            if (!parse_number(token.substr(1), 0, largest_step, n)) {
                why = "bad time '" + shown(token) + "'";
                return false;
            }
            to = from + uint64_t(n);
        } else {
            if (token.size() > 1 && !parse_number(token.substr(1), 1, 1000000000, n)) {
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
        std::vector<std::string> args(w.begin() + std::ptrdiff_t(c) + 1, w.end());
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
                last.assign(out.events.begin() + std::ptrdiff_t(before), out.events.end());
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
            out.dates.push_back(calendar_date(seconds));
            previous = t;
            return true;
        }
        if (command == "end") {
            int64_t status = 0;
            if (args.size() != 1 || !parse_number(args[0], 0, 255, status)) {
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
