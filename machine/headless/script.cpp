// The script format: "@MS COMMAND" at a time, "+MS COMMAND" after the previous line.
#include "machine/headless/script.h"

#include <cstdlib>
#include <sstream>

#include "machine/core/cp437.h"
#include "machine/core/text.h"
#include "machine/core/recording.h"
#include "machine/timer.h"

namespace machine::headless {
namespace {

// Adding 0.5 before the cast rounds to the nearest cycle: 10 ms is 11931.82 cycles and becomes
// 11932.
uint64_t ms_to_cycles(double ms) {
    return uint64_t(ms * pit_input_hz / 1000.0 + 0.5);
}

bool parse_key(const std::string& k, Event& e) {
    core::InputEvent key;
    if (!core::recording::parse_key_token(k, key)) return false;
    e.command = key.kind == core::InputKind::extended_key ? Command::extended_key : Command::key;
    e.a = key.a;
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
                int32_t u = core::next_code_point(rest, i);
                if (u < 0) return fail("text that is not UTF-8");
                int b = core::cp437_from_unicode(uint32_t(u));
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
