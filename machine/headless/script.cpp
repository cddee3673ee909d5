// The script format: "@MS COMMAND" at a time, "+MS COMMAND" after the previous line.
#include "machine/headless/script.h"

#include <cstdlib>
#include <sstream>

#include "machine/core/cp437.h"
#include "machine/keyboard.h"
#include "machine/timer.h"

namespace machine::headless {
namespace {

uint64_t ms_to_cycles(double ms) {
    return uint64_t(ms * pit_input_hz / 1000.0 + 0.5);
}

// Decodes one UTF-8 character from s at i, advancing i.
uint32_t next_code_point(const std::string& s, size_t& i) {
    unsigned char c = s[i++];
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    uint32_t u = c & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k)
        u = u << 6 | (s[i++] & 0x3F);
    return u;
}

bool parse_key(const std::string& k, Event& e) {
    static const struct {
        const char* name;
        int value;
        bool extended;
    } names[] = {{"esc", key_esc, false},    {"enter", key_enter, false},
                 {"space", ' ', false},      {"backspace", key_backspace, false},
                 {"tab", key_tab, false},    {"up", scan_up, true},
                 {"down", scan_down, true},  {"left", scan_left, true},
                 {"right", scan_right, true}};
    for (auto& n : names) {
        if (k == n.name) {
            e.command = n.extended ? Command::extended_key : Command::key;
            e.a = n.value;
            return true;
        }
    }
    e.command = Command::key;
    if (k.size() > 1 && k[0] == '#') {
        char* end = nullptr;
        long v = std::strtol(k.c_str() + 1, &end, 10);
        if (*end || v < 0 || v > 255) return false;
        e.a = int(v);
        return true;
    }
    size_t i = 0;
    if (k.empty()) return false;
    uint32_t u = next_code_point(k, i);
    int b = core::cp437_from_unicode(u);
    if (i != k.size() || b < 0) return false;
    e.a = b;
    return true;
}

bool parse_button(const std::string& word, int& button) {
    if (word == "left")
        button = 0;
    else if (word == "right")
        button = 1;
    else
        return false;
    return true;
}

} // namespace

bool parse_script(const std::string& text, std::vector<Event>& events, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    double previous_ms = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t hash = line.find('#');
        std::string body = line;
        // '#' starts a comment except inside a "key #N" argument or a "type" text.
        std::istringstream words(line);
        std::string when, command;
        words >> when >> command;
        if (command != "key" && command != "type" && hash != std::string::npos) {
            body = line.substr(0, hash);
            words = std::istringstream(body);
            when.clear();
            command.clear();
            words >> when >> command;
        }
        if (when.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (when.size() < 2 || (when[0] != '@' && when[0] != '+'))
            return fail("expected @MS or +MS");
        char* end = nullptr;
        double ms = std::strtod(when.c_str() + 1, &end);
        if (*end || ms < 0) return fail("bad time");
        double at = when[0] == '@' ? ms : previous_ms + ms;
        if (at < previous_ms) return fail("time goes backwards");
        previous_ms = at;
        Event e;
        e.cycles = ms_to_cycles(at);
        std::string rest;
        std::getline(words, rest);
        size_t start = rest.find_first_not_of(' ');
        rest = start == std::string::npos ? "" : rest.substr(start);
        std::istringstream args(rest);
        if (command == "move") {
            e.command = Command::move;
            if (!(args >> e.a >> e.b)) return fail("move needs X Y");
        } else if (command == "press" || command == "release") {
            e.command = command == "press" ? Command::press : Command::release;
            std::string b;
            args >> b;
            if (!parse_button(b, e.a)) return fail("press and release take left or right");
        } else if (command == "key") {
            std::string k;
            args >> k;
            if (!parse_key(k, e)) return fail("unknown key '" + k + "'");
        } else if (command == "type") {
            for (size_t i = 0; i < rest.size();) {
                int b = core::cp437_from_unicode(next_code_point(rest, i));
                if (b < 0) return fail("a character code page 437 lacks");
                Event k = e;
                k.command = Command::key;
                k.a = b;
                events.push_back(k);
            }
            continue;
        } else if (command == "shot" || command == "text") {
            e.command = command == "shot" ? Command::shot : Command::text;
            e.file = rest;
            if (e.file.empty()) return fail(command + " needs a file name");
        } else if (command == "quit") {
            e.command = Command::quit;
        } else {
            return fail("unknown command '" + command + "'");
        }
        events.push_back(e);
    }
    return true;
}

} // namespace machine::headless
