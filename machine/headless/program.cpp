// snarlwyrm-headless: the game on a machine with a virtual clock and scripted input.
#include "machine/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/power_on.h"
#include "machine/core/terminal.h"
#include "machine/dos.h"
#include "machine/headless/headless.h"
#include "machine/headless/script.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "snarlwyrm_version.h"

namespace machine {
namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "snarlwyrm-headless: %s\n"
                 "usage: snarlwyrm-headless [--script FILE] [--speaker-log FILE]\n"
                 "       [--date YYYY-MM-DDTHH:MM:SS] [--machine KEY=VALUE]...\n"
                 "       [--max-seconds N] [-- GAME-ARGUMENTS]\n"
                 "       snarlwyrm-headless --version\n",
                 why);
    return 2;
}

bool parse_date(const char* text, int64_t& seconds) {
    int y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        return false;
    // Days from the civil date (the inverse of the machine's calendar).
    int yy = y - (mo <= 2);
    int era = yy / 400;
    int yoe = yy - era * 400;
    int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = int64_t(era) * 146097 + doe - 719468;
    seconds = days * 86400 + h * 3600 + mi * 60 + s;
    return true;
}

bool parse_probe(const char* text) {
    std::string kv = text;
    size_t eq = kv.find('=');
    if (eq == std::string::npos) return false;
    std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end) return false;
    auto& p = core::probes();
    if (key == "cpu" && v >= 0 && v <= 8)
        p.cpu = int(v);
    else if (key == "fpu" && v >= 0 && v <= 3)
        p.fpu = int(v);
    else if (key == "video" && v >= 0 && v <= 4)
        p.video = int(v);
    else if (key == "mouse" && (v == 0 || v == 1))
        p.mouse = v == 1;
    else
        return false;
    return true;
}

} // namespace

int run_program(int argc, char** argv, ProgramEntry entry) {
    core::terminal();
    core::power_on();
    auto& s = headless::state();
    s.limit = uint64_t(600) * pit_input_hz;
    const char* script = nullptr;
    const char* speaker_log = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--") {
            ++i;
            break;
        }
        if (opt == "--version") {
            std::printf("snarlwyrm-headless %s\n", SNARLWYRM_VERSION);
            return 0;
        }
        bool has_value = i + 1 < argc;
        if (opt == "--script" && has_value) {
            script = argv[++i];
        } else if (opt == "--speaker-log" && has_value) {
            speaker_log = argv[++i];
        } else if (opt == "--date" && has_value) {
            int64_t seconds;
            if (!parse_date(argv[++i], seconds)) return usage("bad --date");
            core::set_calendar_start(seconds);
        } else if (opt == "--machine" && has_value) {
            if (!parse_probe(argv[++i])) return usage("bad --machine KEY=VALUE");
        } else if (opt == "--max-seconds" && has_value) {
            char* end = nullptr;
            double seconds = std::strtod(argv[++i], &end);
            if (*end || seconds <= 0) return usage("bad --max-seconds");
            s.limit = uint64_t(seconds * pit_input_hz);
        } else {
            return usage(("unknown option " + opt).c_str());
        }
    }
    if (script) {
        std::ifstream in(script, std::ios::binary);
        if (!in) return usage("cannot read the script");
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!headless::parse_script(text.str(), s.events, error)) return usage(error.c_str());
    }
    if (speaker_log) {
        s.speaker_log = std::fopen(speaker_log, "w");
        if (!s.speaker_log) return usage("cannot write the speaker log");
    }

    std::vector<char*> game_args;
    static char program_name[] = "snarlwyrm";
    game_args.push_back(program_name);
    for (; i < argc; ++i)
        game_args.push_back(argv[i]);
    game_args.push_back(nullptr);

    int status = 0;
    try {
        status = entry(int(game_args.size() - 1), game_args.data());
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const WindowClosed&) {
        status = 0;
    }
    // Captures still waiting in the script see the screen as the program left it.
    for (; s.next_event < s.events.size(); ++s.next_event) {
        auto& e = s.events[s.next_event];
        if (e.command == headless::Command::shot || e.command == headless::Command::text)
            headless::apply(e);
    }
    if (s.mode_was_set && core::current_mode() != mode_vga_256) core::terminal_notice();
    core::terminal().finish();
    if (s.speaker_log) std::fclose(s.speaker_log);
    return status & 0xFF;
}

} // namespace machine
