// Frame hashes at every retrace: written for a later check (--frame-hashes), checked
// against a file written before (--check-hashes), and captures of chosen retraces.
#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/frame_hash_file.h"
#include "machine/core/host_files.h"
#include "machine/core/recording.h"
#include "machine/core/text.h"
#include "machine/core/png.h"
#include "machine/core/render.h"
#include "machine/core/terminal.h"
#include "machine/headless/headless.h"
#include "machine/timer.h"

namespace machine::headless {
namespace {

constexpr int stop_status = 4;

// A picture that stays the same for count retraces in a row, as one HASH*COUNT line of the file.
struct Run {
    uint32_t hash;
    uint64_t count;
};

// next_run and used together mark the place in the expected hashes. used stays below the count of
// the current run, since check() moves to the next run as soon as they are equal.
struct Hashes {
    core::FrameHashWriter out;

    bool checking = false;
    std::vector<Run> expected;
    size_t next_run = 0;
    uint64_t used = 0; // retraces of expected[next_run] already checked
    uint64_t expected_total = 0;
    bool failed = false;

    uint64_t last_retrace = 0; // the last retrace seen
    struct Shot {
        uint64_t retrace;
        std::string path;
        bool text; // the characters, as the script's "text"
    };
    std::vector<Shot> shots;
} hashes;

void diverged(uint64_t retrace, const std::string& what, bool expected_picture) {
    hashes.failed = true;
    std::string shot = "retrace-" + std::to_string(retrace) + ".png";
    bool shown = core::write_screen_png(shot);
    char where[96];
    std::snprintf(where, sizeof where, "diverges at retrace %" PRIu64 " (%.3f s): ", retrace,
                  double(core::retrace_start_cycles(retrace)) / pit_input_hz);
    state().stop_reason = where + what;
    core::terminal_message("snarlwyrm-headless: %s%s\n", state().stop_reason.c_str(),
                           shown ? ("; this run's picture is in " + shot).c_str() : "");
    if (expected_picture)
        core::terminal_message(
            "snarlwyrm-headless: the expected picture is what the build that wrote the "
            "hashes shows with --shot-at %" PRIu64 " FILE\n",
            retrace);
    state().stop_status = stop_status;
}

// Must be called once for each retrace, in order, since the place in the runs advances by one a
// call. With runs A*3 and B, the first three calls compare with A, the third moves on to the next
// run, and the fourth compares with B.
void check(uint64_t retrace, uint32_t hash) {
    if (hashes.failed) return;
    if (hashes.next_run >= hashes.expected.size()) {
        diverged(retrace,
                 "the hashes end at retrace " + std::to_string(hashes.expected_total) +
                     " and the run goes on",
                 false);
        return;
    }
    const Run& want = hashes.expected[hashes.next_run];
    if (want.hash != hash) {
        char what[96];
        std::snprintf(what, sizeof what,
                      "the hashes expect %08" PRIx32 ", this run shows %08" PRIx32, want.hash,
                      hash);
        diverged(retrace, what, true);
        return;
    }
    if (++hashes.used == want.count) {
        ++hashes.next_run;
        hashes.used = 0;
    }
}

// A file of hashes, as large as a recording may be, unpacked or not: more than any replay
// a recording allows has hashes for (8.7 MB of gzip unpacked to 3.9 GB).
constexpr size_t largest_hashes = core::recording::largest_recording;

// The file's text: a plain file as it is, a gzip file unpacked, neither past the bound.
bool read_all(const std::string& path, std::string& text, std::string& error) {
    std::string bytes;
    core::host_files::Failure why;
    if (!core::host_files::read_whole(path, largest_hashes, bytes, why)) {
        error = "cannot read the frame hashes " + core::shown(path) + " (" + why.words + ")";
        return false;
    }
    if (bytes.size() < 2 || uint8_t(bytes[0]) != 0x1f || uint8_t(bytes[1]) != 0x8b) {
        text = std::move(bytes);
        return true;
    }
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = "cannot unpack the frame hashes " + core::shown(path);
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    int result = Z_OK;
    char buffer[65536];
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        text.append(buffer, sizeof buffer - z.avail_out);
        if (text.size() > largest_hashes) {
            inflateEnd(&z);
            error = "the frame hashes " + core::shown(path) + " unpack to more than " +
                    std::to_string(largest_hashes) + " bytes, more than any replay has hashes for";
            return false;
        }
        if (result == Z_OK && z.avail_in == 0 && z.avail_out != 0) result = Z_BUF_ERROR;
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
        error = "the frame hashes " + core::shown(path) + " are not whole gzip";
        return false;
    }
    return true;
}

} // namespace

bool write_frame_hashes_to(const std::string& path) {
    return hashes.out.open(path);
}

bool check_frame_hashes_from(const std::string& path, std::string& error) {
    std::string text;
    if (!read_all(path, text, error)) return false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            if (line != core::frame_hashes_header) {
                error = path + " is not a file of frame hashes";
                return false;
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        char* end = nullptr;
        unsigned long hash = std::strtoul(line.c_str(), &end, 16);
        unsigned long long count = 1;
        bool ok = end == line.c_str() + 8;
        if (ok && *end == '*') {
            char* count_end = nullptr;
            count = std::strtoull(end + 1, &count_end, 10);
            ok = count_end != end + 1 && *count_end == 0 && count > 0 && count < (1ull << 40);
        } else {
            ok = ok && *end == 0;
        }
        if (!ok) {
            error = path + " line " + std::to_string(number) + ": expected HASH or HASH*COUNT";
            return false;
        }
        hashes.expected.push_back({uint32_t(hash), uint64_t(count)});
        hashes.expected_total += count;
    }
    hashes.checking = true;
    return true;
}

bool retraces_watched() {
    return hashes.out.is_open() || hashes.checking || !hashes.shots.empty();
}

void shot_at_retrace(uint64_t retrace, const std::string& path, bool text) {
    hashes.shots.push_back({retrace, path, text});
}

void frame_hashes_at_retrace() {
    if (!hashes.out.is_open() && !hashes.checking && hashes.shots.empty()) return;
    uint64_t now = core::retrace_index_at(core::now());
    // A second call within the same retrace does nothing. As last_retrace starts at 0, the first
    // retrace looked at is 1.
    if (now <= hashes.last_retrace) return;
    hashes.out.at_retrace(now);
    // Retraces passed without a look showed what shows now: nothing ran in between.
    uint32_t hash = core::frame_hash();
    // If the last retrace seen was 5 and it is now 8, the one hash is checked for 6, 7 and 8, and
    // captures asked for at any of them are taken from the present screen.
    for (uint64_t r = hashes.last_retrace + 1; r <= now; ++r) {
        hashes.last_retrace = r;
        if (hashes.checking) check(r, hash);
        for (const auto& shot : hashes.shots) {
            if (shot.retrace != r) continue;
            if (!(shot.text ? write_text(shot.path) : core::write_screen_png(shot.path)))
                core::terminal_message("%s: cannot write %s\n", shot.text ? "text" : "shot",
                                       shot.path.c_str());
        }
    }
}

bool finish_frame_hashes() {
    hashes.out.close();
    if (hashes.checking && !hashes.failed && hashes.last_retrace < hashes.expected_total) {
        hashes.failed = true;
        char why[160];
        std::snprintf(why, sizeof why,
                      "diverges at retrace %" PRIu64 ": the run ended after retrace %" PRIu64
                      "; the hashes go on to %" PRIu64,
                      hashes.last_retrace + 1, hashes.last_retrace, hashes.expected_total);
        state().stop_reason = why;
        core::terminal_message("snarlwyrm-headless: %s\n", why);
    }
    return !hashes.failed;
}

} // namespace machine::headless
