// A recording written in the test as the window writes one: the header, then batches of
// events let in together, each flushed.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "machine/core/recording.h"
#include "machine/timer.h"
#include "snarlwyrm_version.h"
#include "tests/support/headless_run.h"

namespace recording_test {

using Batches = std::vector<std::vector<machine::core::InputEvent>>;

// The text of the recording; with `end`, the end line at that time with status 0.
inline std::string write(const machine::core::recording::Header& header, const Batches& batches,
                         std::optional<uint64_t> end) {
    std::FILE* f = std::tmpfile();
    machine::core::recording::Writer w(f);
    w.header(header);
    for (const auto& batch : batches) {
        for (const auto& e : batch)
            w.event(e);
        w.flush();
    }
    if (end) w.end(*end, 0);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// A session as the window would record it: PLAY clicked, fire held while the mouse
// sweeps, Esc, a key, a name, Enter twice, Esc, Esc at the title; at the calendar
// 1991-03-07T12:00:00 UTC in a zone this far east, with the game's picture and the
// table `table` (absent when it is not given).
inline std::string name_entry_session(bool with_end = true, int zone_seconds = 0,
                                      std::optional<std::string> table = std::nullopt,
                                      const std::string& name = "REC") {
    namespace rec = machine::core::recording;
    using machine::core::InputKind;
    constexpr uint64_t ms = machine::pit_input_hz / 1000;
    rec::Header h;
    h.game_version = SNARLWYRM_VERSION;
    h.arguments = {"-notest"};
    h.calendar_seconds = 668347200; // 1991-03-07T12:00:00 UTC
    h.has_zone = zone_seconds != 0;
    h.zone_seconds = zone_seconds;
    h.files = {
        {"SNARL14.PIC", rec::StoredFile::State::content, testsupport::read_file(PICTURE_FILE)},
        table ? rec::StoredFile{"snarl.dat", rec::StoredFile::State::content, *table}
              : rec::StoredFile{"snarl.dat", rec::StoredFile::State::absent, ""}};
    Batches batches;
    auto at = [&](uint64_t t, InputKind kind, int a = 0, int b = 0) {
        batches.push_back({{t, kind, a, b}});
    };
    at(1000 * ms, InputKind::move, 120, 188);
    at(1050 * ms, InputKind::press, 0);
    at(1100 * ms, InputKind::release, 0);
    at(2500 * ms, InputKind::press, 0);
    for (int n = 0; n < 300; ++n) // about four seconds of frames
        at(machine::core::retrace_start_cycles(180 + uint64_t(n)), InputKind::motion,
           (n / 40) % 2 ? -7 : 7, n % 9 == 0 ? 3 * ((n / 9) % 2 ? -1 : 1) : 0);
    at(7000 * ms, InputKind::release, 0);
    at(7100 * ms, InputKind::key, 27);
    at(8000 * ms, InputKind::key, 'x');
    for (size_t i = 0; i < name.size(); ++i)
        at(9000 * ms + i * 100 * ms, InputKind::key, uint8_t(name[i]));
    at(9500 * ms, InputKind::key, 13);
    at(10000 * ms, InputKind::key, 13);
    at(10500 * ms, InputKind::key, 27);
    at(11500 * ms, InputKind::key, 27);
    return write(h, batches, with_end ? std::optional<uint64_t>(13000 * ms) : std::nullopt);
}

} // namespace recording_test
