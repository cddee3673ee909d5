// speaker_audio SPEAKER_LOG AUDIO: whether the sound a window wrote through SDL's disk
// audio driver (AUDIO: 48 kHz mono 32-bit floats) is the speaker the runner logged for
// the same session (SPEAKER_LOG: MICROSECONDS HZ a line, snarlwyrm-headless
// --speaker-log). The log is played through the window's own voice into a reference,
// and both are reduced to where their waves rise through zero, counted a millisecond at
// a time. The window's sound starts somewhere in its file and its device paces it on
// its own, so each tenth of a second of the reference is found in the file near where
// the last one was, by the least difference, or, after the stream held a tone on or
// skipped ahead past a stall of the device, further off. Then:
//   - the tenths of a second hold the reference's crossings within a fifth (a sweep, a
//     shot, a silence missing, added or moved), but for those just before such a move
//     and one in twenty more, never three in a row;
//   - every note held 10 ms or more, measured from its waves in the file, is at the
//     log's pitch within 1 % (and the log's rounding to a whole hertz): a device that
//     takes its samples at another pace plays a note longer or shorter, never higher or
//     lower; one in twenty may not be heard at all (skipped past a stall).
// Prints what it found; status 0 when the sound is the log's, 1 when not, 2 on a usage
// or file error.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "machine/front/speaker_synth.h"

namespace {

using machine::front::audio_rate;
using machine::front::SquareVoice;

constexpr int bin_samples = audio_rate / 1000;   // a millisecond
constexpr int segment_bins = 100;         // a tenth of a second
constexpr int search_bins = 40;           // a segment found within 40 ms of the last
constexpr double crossings_within = 0.20; // a segment's difference, of its crossings
// The device's own pace: where it ran ahead of the machine or stalled, the stream held
// a tone on or skipped ahead, and a tenth of a second there is not the log's. So many
// may be, never three in a row (a sound missing or moved for longer).
constexpr int retimed_in_20 = 1;
constexpr int retimed_in_a_row = 2;
constexpr double pitch_within = 0.01; // a held note's
constexpr int shortest_note_ms = 10;

struct Change {
    double seconds;
    int hz; // the log's whole hertz, rounded down; 0 for silence
};

bool read_log(const char* path, std::vector<Change>& changes) {
    std::ifstream in(path);
    if (!in) return false;
    unsigned long long us;
    int hz;
    while (in >> us >> hz)
        changes.push_back({double(us) / 1e6, hz});
    return in.eof();
}

bool read_audio(const char* path, std::vector<float>& samples) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    float block[4096];
    size_t n;
    while ((n = std::fread(block, sizeof(float), 4096, f)) > 0)
        samples.insert(samples.end(), block, block + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The log played through the voice the window plays the speaker with, each change at
// the first sample at or after its time. The log keeps whole hertz: the middle of the
// hertz is the best guess at the divisor's tone.
std::vector<float> reference(const std::vector<Change>& changes) {
    double end = changes.empty() ? 0 : changes.back().seconds + 0.1;
    std::vector<float> out(size_t(end * audio_rate));
    SquareVoice voice;
    size_t next = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double now = double(i) / audio_rate;
        while (next < changes.size() && changes[next].seconds <= now) {
            int hz = changes[next++].hz;
            voice.set_frequency(hz ? hz + 0.5 : 0.0);
        }
        out[i] = voice.next();
    }
    return out;
}

// Where the wave rises through a level a fifth of its loudest (after it fell through
// minus that), at fractions of a sample; the level's hysteresis keeps the fades' and the
// high-pass's small swings out.
std::vector<double> rising_crossings(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    float level = peak * 0.2f;
    std::vector<double> at;
    bool high = false;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (!high && samples[i] >= level && samples[i - 1] < level) {
            double f = (level - samples[i - 1]) / (samples[i] - samples[i - 1]);
            at.push_back(double(i - 1) + f);
            high = true;
        } else if (high && samples[i] <= -level) {
            high = false;
        }
    }
    return at;
}

std::vector<int> per_bin(const std::vector<double>& crossings, size_t samples) {
    std::vector<int> bins(samples / bin_samples + 1);
    for (double c : crossings)
        ++bins[size_t(c) / bin_samples];
    return bins;
}

// How far the file's crossings are from the reference's over `count` milliseconds of the
// reference from `from`, with the file `offset` milliseconds later: the sum of the
// differences of their counts ten milliseconds at a time (a wave's crossing may fall a
// millisecond earlier or later: the tones' changes fall on the file's own samples).
// Milliseconds outside the file count as silent.
long difference(const std::vector<int>& ref, const std::vector<int>& file, long from, long count,
                long offset) {
    long d = 0;
    long end = std::min<long>(from + count, long(ref.size()));
    for (long block = from; block < end; block += 10) {
        long r = 0, f = 0;
        for (long i = block; i < std::min(block + 10, end); ++i) {
            r += ref[size_t(i)];
            long j = i + offset;
            if (j >= 0 && j < long(file.size())) f += file[size_t(j)];
        }
        d += std::abs(r - f);
    }
    return d;
}

// The pitch between two samples: whole periods between the first and last rising
// crossing there; 0 with fewer than three periods. `spread` is how far the longest and
// the shortest period there are apart, of the mean (a window over two tones is uneven).
double pitch_between(const std::vector<double>& crossings, double from, double to,
                     double* spread = nullptr) {
    auto first = std::lower_bound(crossings.begin(), crossings.end(), from);
    auto last = std::upper_bound(crossings.begin(), crossings.end(), to);
    long periods = long(last - first) - 1;
    if (periods < 3) return 0;
    double mean = (*(last - 1) - *first) / double(periods);
    if (spread) {
        double shortest = mean, longest = mean;
        for (auto c = first + 1; c != last; ++c) {
            shortest = std::min(shortest, *c - *(c - 1));
            longest = std::max(longest, *c - *(c - 1));
        }
        *spread = (longest - shortest) / mean;
    }
    return audio_rate / mean;
}

// Whether a held note sounds in the file about where the alignment puts it: some window
// of the same length within `search` samples of there holds one even tone (its periods
// alike) at `hz` within `allowed` of it. The game's quick alternations of two notes look
// alike a note earlier or later, and the device's pace may move a note by more than that,
// so the note is looked for as far as twice its own length. `even` says whether any window
// there held an even tone (a note the stream skipped past a stall has none).
bool held_note_heard(const std::vector<double>& crossings, double from, double to,
                     double search, double hz, double allowed, bool& even) {
    constexpr double evenness = 0.05;
    even = false;
    for (double s = -search; s <= search; s += bin_samples / 4.0) {
        double spread = 0;
        double heard = pitch_between(crossings, from + s, to + s, &spread);
        if (heard == 0 || spread > evenness) continue;
        even = true;
        if (std::abs(heard - hz) <= allowed) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: speaker_audio SPEAKER_LOG AUDIO\n");
        return 2;
    }
    std::vector<Change> changes;
    std::vector<float> file;
    if (!read_log(argv[1], changes)) {
        std::fprintf(stderr, "speaker_audio: cannot read the speaker log %s\n", argv[1]);
        return 2;
    }
    if (!read_audio(argv[2], file)) {
        std::fprintf(stderr, "speaker_audio: cannot read the sound %s\n", argv[2]);
        return 2;
    }
    std::vector<float> ref = reference(changes);
    std::vector<double> ref_crossings = rising_crossings(ref), file_crossings = rising_crossings(file);
    std::printf("speaker_audio: %zu changes, %.2f s; the file %.2f s, %zu rising crossings of the "
                "reference's %zu\n",
                changes.size(), double(ref.size()) / audio_rate, double(file.size()) / audio_rate,
                file_crossings.size(), ref_crossings.size());
    if (ref_crossings.empty()) {
        std::printf("speaker_audio: the log has no sound to compare\n");
        return 1;
    }
    std::vector<int> ref_bins = per_bin(ref_crossings, ref.size());
    std::vector<int> file_bins = per_bin(file_crossings, file.size());

    // Where the sound starts in the file: the offset at which the file's crossings, ten
    // milliseconds at a time, follow those of the reference's first three seconds of
    // sound most closely (their correlation; a device stalled later holds the rest
    // apart), then to the millisecond by the least difference.
    long ref_n = long(ref_bins.size()), file_n = long(file_bins.size());
    std::vector<double> ref_tens(size_t(ref_n / 10 + 1)), file_tens(size_t(file_n / 10 + 1));
    for (long i = 0; i < ref_n; ++i)
        ref_tens[size_t(i / 10)] += ref_bins[size_t(i)];
    for (long i = 0; i < file_n; ++i)
        file_tens[size_t(i / 10)] += file_bins[size_t(i)];
    long first_sound = 0;
    while (first_sound < long(ref_tens.size()) && ref_tens[size_t(first_sound)] == 0)
        ++first_sound;
    long first_tens = std::min<long>(long(ref_tens.size()), first_sound + 300);
    long tens = 0;
    double best_correlation = -1;
    for (long o = -long(ref_tens.size()) / 2; o < long(file_tens.size()); ++o) {
        double product = 0, file_energy = 0;
        for (long i = first_sound; i < first_tens; ++i) {
            long j = i + o;
            double f = j >= 0 && j < long(file_tens.size()) ? file_tens[size_t(j)] : 0;
            product += ref_tens[size_t(i)] * f;
            file_energy += f * f;
        }
        double c = file_energy > 0 ? product / std::sqrt(file_energy) : 0;
        if (c > best_correlation) best_correlation = c, tens = o;
    }
    long offset = tens * 10, best = -1;
    for (long o = tens * 10 - 10; o <= tens * 10 + 10; ++o) {
        long d = difference(ref_bins, file_bins, 0, ref_n, o);
        if (best < 0 || d < best) best = d, offset = o;
    }
    std::printf("speaker_audio: the log's start at %.3f s of the file\n", offset / 1000.0);

    // Each tenth of a second near where the last one was; where it is not there, and it
    // has a sound to look for, anywhere within a second and a half, if the tenth after it
    // is there too: the stream held a tone on (the file is later) or, after a stall of
    // the device, skipped ahead (earlier). The tenths just before such a move may differ,
    // as many as the move is long and one more; others may not.
    struct Segment {
        long from, count, total;
    };
    std::vector<Segment> all;
    for (long from = 0; from < ref_n; from += segment_bins) {
        Segment g{from, std::min<long>(segment_bins, ref_n - from), 0};
        for (long i = g.from; i < g.from + g.count; ++i)
            g.total += ref_bins[size_t(i)];
        all.push_back(g);
    }
    auto within = [](const Segment& g) { return std::max(crossings_within * double(g.total), 3.0); };
    auto nearest = [&](const Segment& g, long around, long search, long& found) {
        long least = -1;
        for (long o = around - search; o <= around + search; ++o) {
            long d = difference(ref_bins, file_bins, g.from, g.count, o);
            if (least < 0 || d < least || (d == least && std::abs(o - around) < std::abs(found - around)))
                least = d, found = o;
        }
        return least;
    };
    constexpr long move_search = 1500;
    int segments = int(all.size()), bad_segments = 0, in_a_row = 0, most_in_a_row = 0, moves = 0;
    std::vector<long> offsets(size_t(ref_n), offset); // each reference bin's place in the file
    std::vector<bool> found(size_t(ref_n), true);     // whether its tenth was found there
    long first_offset = offset;
    std::vector<size_t> unexplained; // the differing tenths since the last move
    for (size_t k = 0; k < all.size(); ++k) {
        const Segment& g = all[k];
        long here = offset;
        long least = nearest(g, offset, search_bins, here);
        bool ok = double(least) <= within(g);
        if (!ok && g.total >= 20 && k + 1 < all.size()) {
            long moved = offset, next = offset;
            long d = nearest(g, offset, move_search, moved);
            if (double(d) <= within(g) &&
                double(nearest(all[k + 1], moved, search_bins, next)) <= within(all[k + 1])) {
                long by = moved - offset;
                ++moves;
                std::printf("speaker_audio: at %.2f s of the log the file moves %+ld ms\n",
                            g.from / 1000.0, by);
                size_t explained = size_t(std::abs(by) / segment_bins + 1);
                unexplained.resize(unexplained.size() > explained ? unexplained.size() - explained : 0);
                here = moved, least = d, ok = true;
            }
        }
        offset = here;
        std::fill(offsets.begin() + g.from, offsets.begin() + g.from + g.count, offset);
        if (!ok) unexplained.push_back(k);
        // A tenth that differs, and the tenths beside it, where the stream was thrown off
        // its pace too: no note there has a known place.
        if (!ok) {
            long from = std::max<long>(0, g.from - segment_bins);
            long to = std::min<long>(ref_n, g.from + g.count + segment_bins);
            std::fill(found.begin() + from, found.begin() + to, false);
        }
        if (!ok) {
            if (unexplained.size() <= 10)
                std::printf("speaker_audio: at %.2f s of the log: %ld crossings differ of %ld\n",
                            g.from / 1000.0, least, g.total);
        }
    }
    // The tenths that differ with no move to explain them, and the most of them in a row.
    bad_segments = int(unexplained.size());
    for (size_t i = 0; i < unexplained.size(); ++i) {
        in_a_row = i > 0 && unexplained[i] == unexplained[i - 1] + 1 ? in_a_row + 1 : 1;
        most_in_a_row = std::max(most_in_a_row, in_a_row);
    }
    double crossings_off = double(file_crossings.size()) / double(ref_crossings.size()) - 1;
    std::printf("speaker_audio: %d of %d tenths of a second hold the log's sound, %d moves, the "
                "file's crossings %+.1f %% of the log's (the file moved %+ld ms against the log by "
                "its end)\n",
                segments - bad_segments, segments, moves, 100 * crossings_off, offset - first_offset);
    bool sound_ok = bad_segments * 20 <= segments * retimed_in_20 && most_in_a_row <= retimed_in_a_row;

    // The held notes' pitch, from the middle half of each, looked for in the file as far as
// twice the note's length from where its tenth of a second is (a note in or beside a
// tenth that differs has no known place).
    int notes = 0, bad_notes = 0, unheard = 0, unplaced = 0;
    for (size_t i = 0; i + 1 < changes.size(); ++i) {
        int hz = changes[i].hz;
        double length = changes[i + 1].seconds - changes[i].seconds;
        if (hz == 0 || length * 1000 < shortest_note_ms || hz >= SquareVoice::highest_hz) continue;
        double start = changes[i].seconds * audio_rate, end = changes[i + 1].seconds * audio_rate;
        long bin = std::min<long>(long(start) / bin_samples, ref_n - 1);
        long last_bin = std::min<long>(long(end) / bin_samples, ref_n - 1);
        if (!found[size_t(bin)] || !found[size_t(last_bin)]) {
            ++unplaced; // in a tenth that differs, counted there: its place is not known
            continue;
        }
        double shift = double(offsets[size_t(bin)] * bin_samples);
        double quarter = (end - start) / 4;
        double ref_hz = pitch_between(ref_crossings, start + quarter, end - quarter);
        if (ref_hz == 0) continue; // too few waves to measure, in the reference too
        double search = std::max(2 * (end - start), 3.0 * bin_samples);
        bool even = false;
        bool heard = held_note_heard(file_crossings, start + quarter + shift, end - quarter + shift,
                                     search, hz + 0.5, (pitch_within + 1.0 / hz) * hz, even);
        ++notes;
        if (!heard && !even) {
            ++unheard; // no even tone there: the stream skipped it past a stall
        } else if (!heard) {
            if (++bad_notes <= 10)
                std::printf("speaker_audio: the note of %d Hz at %.3f s of the log is not heard "
                            "at its pitch\n",
                            hz, changes[i].seconds);
        }
    }
    std::printf("speaker_audio: %d of %d held notes at the log's pitch, %d not heard (%d more in "
                "tenths that differ)\n",
                notes - bad_notes - unheard, notes, unheard, unplaced);
    if (notes == 0) std::printf("speaker_audio: no held note to measure\n");
    bool same = sound_ok && bad_notes == 0 && notes > 0 && unheard * 20 <= notes;
    std::printf("speaker_audio: %s\n", same ? "the log's sound" : "NOT the log's sound");
    return same ? 0 : 1;
}
