// snarlwyrm-headless: the game on a machine with a virtual clock and scripted input.
#include "machine/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/host_files.h"
#include "machine/core/host_system.h"
#include "machine/core/power_on.h"
#include "machine/core/recording.h"
#include "machine/core/render.h"
#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/dos.h"
#include "machine/front/speaker_synth.h"
#include "machine/headless/headless.h"
#include "machine/headless/replay.h"
#include "machine/headless/script.h"
#include "machine/headless/summary.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "snarlwyrm_version.h"

namespace machine {
namespace {

const char usage_text[] =
    "usage: snarlwyrm-headless [--script FILE] [--speaker-log FILE] [--speaker-audio FILE]\n"
                 "       [--date YYYY-MM-DDTHH:MM:SS] [--machine KEY=VALUE]...\n"
                 "       [--max-seconds N] [--frame-hashes FILE] [--check-hashes FILE]\n"
                 "       [--shot-at RETRACE FILE]... [--text-at RETRACE FILE]...\n"
                 "       [--pause-in-save writing|written|naming|aside|placed] [-- GAME-ARGUMENTS]\n"
                 "   or: snarlwyrm-headless --replay FILE [--overwrite] [--summary FILE]\n"
                 "       [--speaker-log FILE] [--speaker-audio FILE] [--max-seconds N]\n"
                 "       [--frame-hashes FILE]\n"
                 "       [--check-hashes FILE] [--shot-at RETRACE FILE]... [--text-at RETRACE FILE]...\n"
                 "   or: snarlwyrm-headless --help | --version\n";

const char help_text[] =
    "\nThe game on a machine with a virtual clock, in the current directory.\n"
    "  --script FILE          timed input (@MS or +MS, then a command)\n"
    "  --speaker-log FILE     every change of the speaker, MICROSECONDS HZ\n"
    "  --speaker-audio FILE   the speaker as the window plays it on a device that\n"
    "                         keeps time: 48 kHz mono 32-bit floats\n"
    "  --date D, --machine K=V  the calendar at the start; a probe's answer\n"
    "  --max-seconds N        stop after N seconds of virtual time (status 124)\n"
    "  --frame-hashes FILE    the screen's hash at every retrace\n"
    "  --check-hashes FILE    stop at the first retrace that differs (status 4)\n"
    "  --shot-at, --text-at R FILE  the screen at retrace R, as PNG or text\n"
    "  --pause-in-save STEP   hold the first save still (for a test that ends the\n"
    "                         program there): halfway through writing, with the new\n"
    "                         file whole beside the old, at the rename that names it\n"
    "                         (aside: after the old one stepped aside, on Windows),\n"
    "                         or just after it took its place\n"
    "  --replay FILE          a recorded session again: its files put here (status 2\n"
    "                         where others are in the way, unless --overwrite), its\n"
    "                         input; status 3 where the game parts from it\n"
    "  --summary FILE         with --replay: how it ended and the entries the session\n"
    "                         added to the table it started with, as JSON\n"
    "                         (docs/developing.md)\n";

int usage(const char* why) {
    std::fprintf(stderr, "snarlwyrm-headless: %s\n%s", why, usage_text);
    return 2;
}

int refuse(const std::string& why, int status) {
    std::fprintf(stderr, "snarlwyrm-headless: %s\n", why.c_str());
    return status;
}

// The summary of a replay, when one was asked for: a summary that cannot be written
// makes the run fail (status 2) whatever its own status.
int finish_summary(int status, const headless::ReplayEnd& end) {
    if (!headless::summary_wanted()) return status;
    std::string error;
    if (headless::write_summary(status, end, error)) return status;
    core::terminal_message("snarlwyrm-headless: %s\n", error.c_str());
    return 2;
}

// The DOS calendar: 1980 to 2099.
bool parse_date(const char* text, int64_t& seconds) {
    int year = 0;
    if (std::sscanf(text, "%4d", &year) != 1 || year < 1980 || year > 2099) return false;
    return core::parse_calendar_text(text, seconds);
}

// Splits at the first '=' and stores the number only if the key is known and the value in its
// range: "cpu=3" sets p.cpu to 3, while "cpu=9" is refused and changes nothing.
bool parse_probe(const char* text) {
    std::string kv = text;
    size_t eq = kv.find('=');
    if (eq == std::string::npos) return false;
    std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    // strtol accepts an empty string as 0 with nothing left over, so emptiness needs its own test.
    // In "3x" the end pointer stops at the x, which refuses it.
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

int run_runner(int argc, char** argv, ProgramEntry entry, TableReader read_table);

} // namespace

// Memory that runs out anywhere is said, never an abort: a recording too large for the
// memory there is is refused as it is read (status 2), and a run that cannot go on ends
// with status 1.
int run_program(int argc, char** argv, ProgramEntry entry, TableReader read_table) {
    try {
        return run_runner(argc, argv, entry, read_table);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "snarlwyrm-headless: the run needs more memory than there is\n");
        return 1;
    }
}

namespace {

int run_runner(int argc, char** argv, ProgramEntry entry, TableReader read_table) {
    core::terminal();
    argv = core::host_system::utf8_arguments(argc, argv);
    core::power_on();
    auto& s = headless::state();
    s.limit = uint64_t(600) * pit_input_hz;
    const char* script = nullptr;
    const char* speaker_log = nullptr;
    const char* speaker_audio = nullptr;
    const char* replay = nullptr;
    const char* summary = nullptr;
    bool overwrite = false, settings_given = false, limit_given = false;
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
        if (opt == "--help") {
            std::printf("%s%s", usage_text, help_text);
            return 0;
        }
        bool has_value = i + 1 < argc;
        if (opt == "--script" && has_value) {
            script = argv[++i];
        } else if (opt == "--replay" && has_value) {
            replay = argv[++i];
        } else if (opt == "--overwrite") {
            overwrite = true;
        } else if (opt == "--summary" && has_value) {
            summary = argv[++i];
        } else if (opt == "--speaker-log" && has_value) {
            speaker_log = argv[++i];
        } else if (opt == "--speaker-audio" && has_value) {
            speaker_audio = argv[++i];
        } else if (opt == "--date" && has_value) {
            int64_t seconds;
            if (!parse_date(argv[++i], seconds)) return usage("bad --date");
            core::set_calendar_start(seconds);
            settings_given = true;
        } else if (opt == "--machine" && has_value) {
            if (!parse_probe(argv[++i])) return usage("bad --machine KEY=VALUE");
            settings_given = true;
        } else if (opt == "--max-seconds" && has_value) {
            char* end = nullptr;
            double seconds = std::strtod(argv[++i], &end);
            if (*end || seconds <= 0) return usage("bad --max-seconds");
            s.limit = uint64_t(seconds * pit_input_hz);
            limit_given = true;
        } else if (opt == "--frame-hashes" && has_value) {
            if (!headless::write_frame_hashes_to(argv[++i]))
                return usage("cannot write the frame hashes");
        } else if (opt == "--check-hashes" && has_value) {
            std::string error;
            if (!headless::check_frame_hashes_from(argv[++i], error)) return usage(error.c_str());
        } else if (opt == "--pause-in-save" && has_value) {
            std::string step = argv[++i];
            if (step == "writing")
                core::pause_saves_at(core::SavePause::writing);
            else if (step == "written")
                core::pause_saves_at(core::SavePause::written);
            else if (step == "naming")
                core::pause_saves_at(core::SavePause::naming);
            else if (step == "aside")
                core::pause_saves_at(core::SavePause::aside);
            else if (step == "placed")
                core::pause_saves_at(core::SavePause::placed);
            else
                return usage("bad --pause-in-save STEP");
        } else if ((opt == "--shot-at" || opt == "--text-at") && i + 2 < argc) {
            char* end = nullptr;
            unsigned long long retrace = std::strtoull(argv[++i], &end, 10);
            if (*end || retrace == 0) return usage(("bad " + opt + " RETRACE").c_str());
            headless::shot_at_retrace(retrace, argv[++i], opt == "--text-at");
        } else {
            return usage(("unknown option " + core::shown(opt)).c_str());
        }
    }
    std::vector<std::string> args;
    for (; i < argc; ++i)
        args.push_back(argv[i]);
    if (replay) {
        // The recording is the whole of the run's outside world.
        if (script || settings_given || !args.empty())
            return usage("--replay takes no --script, --date, --machine or game arguments");
        if (summary) {
            // Its file can be written, before anything else is done (empty until the end).
            core::host_files::Failure why;
            if (!core::host_files::write_whole(summary, "", core::host_files::Target::the_name,
                                               why))
                return usage(("cannot write the summary (" + why.words + ")").c_str());
            headless::summarize_to(summary, read_table);
        }
        uint64_t limit = s.limit;
        std::string error;
        int status = headless::prepare_replay(replay, overwrite, args, error);
        if (status != 0) {
            refuse(error, status);
            headless::ReplayEnd end{status == 2 ? headless::Ending::refused
                                                : headless::Ending::cut_short,
                                    error};
            return finish_summary(status, end);
        }
        if (limit_given && limit < s.limit) {
            s.limit = limit;
            s.limit_message.clear();
            s.limit_status = 124;
        }
    } else if (overwrite || summary) {
        return usage("--overwrite and --summary go with --replay");
    }
    if (script) {
        // As large as a recording may be: a script is the whole input of a game too.
        std::string text;
        core::host_files::Failure why;
        if (!core::host_files::read_whole(script, core::recording::largest_recording, text, why))
            return usage(("cannot read the script (" + why.words + ")").c_str());
        std::string error;
        if (!headless::parse_script(text, s.events, error)) return usage(error.c_str());
    }
    // The picture is kept at each retrace only for what looks at it.
    bool captures = headless::retraces_watched();
    for (const headless::Event& e : s.events)
        captures = captures || e.command == headless::Command::shot ||
                   e.command == headless::Command::text;
    core::set_picture_watched(captures);
    if (speaker_log) {
        s.speaker_log = core::host_system::open_output(speaker_log, false);
        if (!s.speaker_log) return usage("cannot write the speaker log");
    }
    std::FILE* audio = nullptr;
    if (speaker_audio) {
        audio = core::host_system::open_output(speaker_audio, false);
        if (!audio) return usage("cannot write the speaker's sound");
        s.keep_speaker_changes = true;
    }

    int status = core::run_entry(entry, std::move(args));
    // Captures still waiting in the script see the screen as the program left it.
    for (; s.next_event < s.events.size() && !replay; ++s.next_event) {
        auto& e = s.events[s.next_event];
        if (e.command == headless::Command::shot || e.command == headless::Command::text)
            headless::apply(e);
    }
    if (s.mode_was_set && core::current_mode() != mode_vga_256) core::terminal_notice();
    if (s.speaker_log) std::fclose(s.speaker_log);
    bool audio_failed = false;
    if (audio) {
        std::vector<front::SpeakerChange> changes;
        for (auto [cycles, divisor] : s.speaker_changes)
            changes.push_back({cycles, divisor});
        std::vector<float> samples = front::render_on_time(changes, s.now);
        bool written = std::fwrite(samples.data(), sizeof(float), samples.size(), audio) == samples.size();
        audio_failed = std::fclose(audio) != 0 || !written;
        if (audio_failed)
            core::terminal_message("snarlwyrm-headless: cannot write the speaker's sound %s\n",
                                   core::shown(speaker_audio).c_str());
    }
    bool hashes_held = headless::finish_frame_hashes();
    headless::ReplayEnd end;
    if (s.stop_status) {
        status = s.stop_status; // the check has said where the run parted
        end = {headless::Ending::stopped, s.stop_reason};
    } else {
        status = headless::finish_replay(status, end);
        if (!hashes_held) {
            status = 4;
            end = {headless::Ending::stopped, s.stop_reason};
        }
    }
    status = finish_summary(status, end);
    if (audio_failed && status == 0) status = 1;
    core::terminal().finish();
    return status;
}

} // namespace

} // namespace machine
