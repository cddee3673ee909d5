// speaker_audio SPEAKER_LOG AUDIO: whether the sound a window wrote through SDL's disk
// audio driver (AUDIO: 48 kHz mono 32-bit floats) plays the speaker the runner logged for
// the same session (SPEAKER_LOG: MICROSECONDS HZ a line, snarlwyrm-headless
// --speaker-log): the log's held notes, each of 10 ms or more, heard in the file in their
// order and at their pitch. The window's device paces the file on its own, and a host too
// slow for it stalls it: the stream then skips ahead past what it could not play, or holds
// a tone on until the changes come. So no note's place is fixed, only its order: each is
// looked for after the last one heard, no further than the log's distance from it allows
// (and a little more), as a stretch of half its length whose waves rise through zero at
// even periods, at the log's pitch within 1 % (and the log's rounding to a whole hertz).
// A note not heard must be explained by the file: the stream skipped ahead there (the
// file between the notes heard either side is shorter than the log by at least the lost
// notes' halves), or it held the note before on (the file there holds no even tone but
// that one's). A tone at another pitch is never explained. Half of the notes the stream
// did not skip must be heard, and three at least. (The samples themselves are held to the window's voice exactly by the runner's
// --speaker-audio, which renders them with no device.)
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

constexpr int bin_samples = audio_rate / 1000; // a millisecond
constexpr double pitch_within = 0.01;           // a held note's
constexpr int shortest_note_ms = 10;
constexpr double evenness = 0.05; // the longest and shortest period apart, of the mean
// How much earlier a note may come than the log's distance from the last one heard puts
// it (the stream skipped ahead past a stall of the device), and how much later (a stalled
// game's machine time stood still while the device played on, and the device's own pace,
// measured within 3 %).
constexpr double stall_seconds = 4.0, pace_share = 0.05;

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

// The first place from `from` to `to` (samples) where `length` samples of the file hold
// one even tone at `hz` within `allowed`; -1 for none.
double find_tone(const std::vector<double>& crossings, double from, double to, double length,
                 double hz, double allowed) {
    for (double s = from; s <= to; s += bin_samples / 4.0) {
        double spread = 0;
        double heard = pitch_between(crossings, s, s + length, &spread);
        if (heard != 0 && spread <= evenness && std::abs(heard - hz) <= allowed) return s;
    }
    return -1;
}

// Whether the file from `from` to `to` holds an even tone of `length` samples at a pitch
// other than `held` (0: any tone at all); its pitch in `other`.
bool other_tone(const std::vector<double>& crossings, double from, double to, double length,
                double held, double& other) {
    for (double s = from; s + length <= to; s += bin_samples / 4.0) {
        double spread = 0;
        double heard = pitch_between(crossings, s, s + length, &spread);
        if (heard == 0 || spread > evenness) continue;
        if (held == 0 || std::abs(heard - held) > (pitch_within + 1.0 / held) * held) {
            other = heard;
            return true;
        }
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


    // The held notes that can be measured: three periods in the middle half of each.
    struct Note {
        double start, length, hz; // seconds, seconds, the divisor's tone
        int log_hz;
        double found = -1; // where its middle half begins in the file, in samples
    };
    std::vector<Note> notes;
    for (size_t i = 0; i + 1 < changes.size(); ++i) {
        int hz = changes[i].hz;
        double length = changes[i + 1].seconds - changes[i].seconds;
        if (hz == 0 || length * 1000 < shortest_note_ms || hz >= SquareVoice::highest_hz) continue;
        double start = changes[i].seconds * audio_rate, end = changes[i + 1].seconds * audio_rate;
        double quarter = (end - start) / 4;
        if (pitch_between(ref_crossings, start + quarter, end - quarter) == 0) continue;
        notes.push_back({changes[i].seconds, length, hz + 0.5, hz});
    }
    if (notes.empty()) {
        std::printf("speaker_audio: the log has no held note to measure\n");
        return 1;
    }
    auto allowed = [](const Note& n) { return (pitch_within + 1.0 / n.log_hz) * n.hz; };

    // Each note after the last one heard, in order.
    double cursor = 0;       // the end of the last note heard's middle half, in samples
    const Note* last = nullptr;
    int heard = 0;
    for (Note& n : notes) {
        double length = n.length * audio_rate / 2;
        double expected, from;
        if (last) {
            double since = n.start - last->start;
            expected = last->found - last->length * audio_rate / 4 + since * audio_rate;
            from = std::max(cursor, expected - stall_seconds * audio_rate);
            expected += (stall_seconds + pace_share * since) * audio_rate;
        } else {
            // The first from where the sound's start puts it.
            expected = (double(offset) / 1000 + n.start) * audio_rate;
            from = std::max(0.0, expected - 0.5 * audio_rate);
            expected += 0.5 * audio_rate;
        }
        double quarter = n.length * audio_rate / 4;
        n.found = find_tone(file_crossings, from + quarter, expected + quarter, length, n.hz, allowed(n));
        if (n.found < 0) continue;
        ++heard;
        cursor = n.found + length;
        last = &n;
    }

    // Each run of notes not heard, between the notes heard either side of it.
    int unexplained = 0, skipped_notes = 0;
    double file_end = double(file.size());
    for (size_t i = 0; i < notes.size();) {
        if (notes[i].found >= 0) {
            ++i;
            continue;
        }
        size_t j = i;
        double lost = 0; // the halves of the notes lost
        while (j < notes.size() && notes[j].found < 0)
            lost += notes[j++].length / 2;
        const Note* before = i > 0 ? &notes[i - 1] : nullptr;
        const Note* after = j < notes.size() ? &notes[j] : nullptr;
        // Their starts, in the file and in the log (seconds); the file's start and end
        // where no note was heard before or after.
        auto file_start = [](const Note& n) { return n.found / audio_rate - n.length / 4; };
        double file_from = before ? file_start(*before) : double(offset) / 1000;
        double log_from = before ? before->start : 0;
        double file_to = after ? file_start(*after) : file_end / audio_rate;
        double log_to = after ? after->start : notes.back().start + notes.back().length;
        double moved = (file_to - file_from) - (log_to - log_from);
        double shortest = notes[i].length;
        for (size_t k = i; k < j; ++k)
            shortest = std::min(shortest, notes[k].length);
        double window = shortest * audio_rate / 2;
        double span_from = before ? before->found + before->length * audio_rate / 2 : file_from * audio_rate;
        // Only as far as the lost notes last from where the first should begin.
        double run = notes[j - 1].start + notes[j - 1].length - notes[i].start;
        double span_to = std::min(after ? after->found : file_end,
                                  (file_from + notes[i].start - log_from + run) * audio_rate + window);
        // A lost note heard off its pitch: a tone there near one lost (within 5 %) but
        // not at it. (The game's quick sweeps, of changes shorter than a window, look like
        // even tones of pitches the log never holds; they are far from the held notes'.)
        double other = 0;
        bool foreign = false;
        for (double at = span_from; at + window <= span_to && !foreign; at += window / 2) {
            double tone = 0;
            if (!other_tone(file_crossings, at, at + window, window, 0, tone)) continue;
            for (size_t k = i; k < j && !foreign; ++k) {
                double off = std::abs(tone - notes[k].hz);
                if (off > allowed(notes[k]) && off <= 0.05 * notes[k].hz) foreign = true, other = tone;
            }
        }
        // How the stream lost them: the file there is shorter (it skipped ahead past a
        // stall of the device) or longer (it held on while the game's machine time stood
        // still) than the log by half their length at least; or the note before sounds on
        // where the first lost one should begin (their changes came late, all at once).
        const char* how = nullptr;
        if (after && moved <= -0.8 * lost)
            how = "the stream skipped ahead";
        else if (after && moved >= 0.8 * lost)
            how = "the stream held on";
        else if (before) {
            double at = (file_from + notes[i].start - log_from) * audio_rate;
            if (find_tone(file_crossings, at, at + notes[i].length * audio_rate / 4, window,
                          before->hz, allowed(*before)) >= 0)
                how = "the note before held on";
        }
        if (!after && !how) how = "the file ends"; // the device's last buffers, not written
        if (how && !foreign) {
            if (moved <= -0.8 * lost) skipped_notes += int(j - i);
            std::printf("speaker_audio: %zu note(s) from %.3f s of the log not heard: %s (%+.3f s)\n",
                        j - i, notes[i].start, how, moved);
        } else {
            unexplained += int(j - i);
            if (foreign)
                std::printf("speaker_audio: %zu note(s) from %.3f s of the log (%d Hz) not heard: "
                            "the file holds a tone of %.1f Hz there\n",
                            j - i, notes[i].start, notes[i].log_hz, other);
            else
                std::printf("speaker_audio: %zu note(s) from %.3f s of the log (%d Hz) not heard, "
                            "and the file shows no stall there\n",
                            j - i, notes[i].start, notes[i].log_hz);
        }
        i = j;
    }
    int count = int(notes.size());
    std::printf("speaker_audio: %d of %d held notes heard in order at the log's pitch, %d not heard "
                "where nothing explains it\n",
                heard, count, unexplained);
    // Half of what the stream did not skip, and some notes at all: a device that stalled
    // over nearly every note leaves too little to say that the sound is the log's.
    bool same = unexplained == 0 && heard * 2 >= count - skipped_notes && heard >= 3;
    std::printf("speaker_audio: %s\n", same ? "the log's sound" : "NOT the log's sound");
    return same ? 0 : 1;
}
