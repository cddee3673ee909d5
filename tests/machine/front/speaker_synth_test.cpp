// The speaker as the sound card plays it: no aliasing, no clicks, no DC, every change
// at its tick's sample, and a sample clock that neither drifts from the machine's clock
// nor lets changes arrive after their moment.
#include "machine/front/speaker_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using machine::pit_input_hz;
using machine::front::audio_rate;
using machine::front::SpeakerStream;
using machine::front::SquareVoice;

constexpr double pi = 3.14159265358979323846;
constexpr int buffer = 480;
constexpr uint64_t tick = 2386; // the game's timer divisor, in cycles

// Magnitude of one frequency in a Hann-windowed block (a single-bin Fourier sum).
double magnitude(const std::vector<float>& x, double hz) {
    double re = 0, im = 0;
    size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * pi * double(i) / double(n - 1));
        double a = 2 * pi * hz * double(i) / audio_rate;
        re += w * x[i] * std::cos(a);
        im -= w * x[i] * std::sin(a);
    }
    return std::hypot(re, im);
}

std::vector<float> tone(double hz, int samples, int skip = 0) {
    SquareVoice voice;
    voice.set_frequency(hz);
    for (int i = 0; i < skip; ++i)
        voice.next();
    std::vector<float> out(size_t(samples), 0.0f);
    for (auto& s : out)
        s = voice.next();
    return out;
}

// Where a harmonic above the Nyquist frequency folds back to.
double folded(double hz) {
    hz = std::fmod(hz, double(audio_rate));
    return hz > audio_rate / 2.0 ? audio_rate - hz : hz;
}

TEST(SpeakerSynth, HarmonicsAboveNyquistDoNotFoldBack) {
    // 1193182 / 200 = 5966 Hz: its 7th, 9th, 11th and 13th harmonics lie above 24 kHz.
    const double f = double(pit_input_hz) / 200;
    auto x = tone(f, 16384, 480);
    double fundamental = magnitude(x, f);
    ASSERT_GT(fundamental, 0);
    for (int harmonic : {7, 9, 11, 13}) {
        double alias = magnitude(x, folded(harmonic * f)) / fundamental;
        // A naive square leaves 1/7 (-17 dB) here; band-limited edges stay below -30 dB.
        EXPECT_LT(20 * std::log10(alias), -30.0) << "harmonic " << harmonic;
    }
}

TEST(SpeakerSynth, ToneIsCentredAndComfortable) {
    auto x = tone(440, audio_rate, 480);
    double sum = 0, peak = 0;
    for (float s : x) {
        sum += s;
        peak = std::max(peak, double(std::abs(s)));
    }
    EXPECT_LT(std::abs(sum / double(x.size())), 0.001 * SquareVoice::amplitude);
    EXPECT_GT(peak, 0.8 * SquareVoice::amplitude);
    EXPECT_LT(peak, 0.25); // well clear of full scale
    // A square wave: odd harmonics at 1/n, no even ones.
    double fundamental = magnitude(x, 440);
    EXPECT_NEAR(magnitude(x, 3 * 440) / fundamental, 1.0 / 3, 0.02);
    EXPECT_LT(magnitude(x, 2 * 440) / fundamental, 0.01);
}

TEST(SpeakerSynth, StartAndStopRampInsteadOfClicking) {
    SquareVoice voice;
    voice.set_frequency(220); // a half period is 109 samples: the ramps fit inside it
    double early = 0;
    for (int i = 0; i < 12; ++i)
        early = std::max(early, double(std::abs(voice.next())));
    EXPECT_LT(early, 0.3 * SquareVoice::amplitude);
    float previous = 0;
    for (int i = 12; i < 70; ++i)
        previous = voice.next(); // at full level, between edges
    EXPECT_GT(std::abs(previous), 0.9 * SquareVoice::amplitude);
    voice.set_frequency(0);
    double largest_step = 0;
    for (int i = 0; i < 30; ++i) {
        float s = voice.next();
        largest_step = std::max(largest_step, double(std::abs(s - previous)));
        previous = s;
    }
    // Cutting the tone off would drop by the whole amplitude in one sample.
    EXPECT_LT(largest_step, 0.1 * SquareVoice::amplitude);
    for (int i = 0; i < SquareVoice::ramp_samples; ++i)
        previous = voice.next();
    EXPECT_TRUE(voice.quiet());
    EXPECT_LT(std::abs(previous), 0.05 * SquareVoice::amplitude);
    for (int i = 0; i < audio_rate; ++i)
        previous = voice.next();
    EXPECT_LT(std::abs(previous), 0.001 * SquareVoice::amplitude); // settled back to zero
}

TEST(SpeakerSynth, ASweepLeavesNoOffset) {
    // A rising sweep that changes the divisor every tick, as the game's start-up sound
    // does: the half-cycles come out uneven, and their offset must not stay.
    SquareVoice voice;
    double sum = 0;
    int samples = 0;
    const int per_tick = audio_rate / 500;
    for (int t = 0; t < 170; ++t) {
        voice.set_frequency(35.0 + 4.0 * t);
        for (int i = 0; i < per_tick; ++i, ++samples)
            sum += voice.next();
    }
    voice.set_frequency(0);
    for (int i = 0; i < 2 * audio_rate; ++i, ++samples)
        sum += voice.next();
    EXPECT_LT(std::abs(sum / samples), 0.002 * SquareVoice::amplitude);
}

TEST(SpeakerSynth, UltrasonicDivisorsAreSilent) {
    auto x = tone(double(pit_input_hz) / 40, 4800); // 29.8 kHz
    for (float s : x)
        ASSERT_EQ(s, 0.0f);
}

// Callbacks of a device whose clock runs `rate_error` fast (or slow) against the
// machine's, each arriving `jitter(k)` cycles off its ideal time.
struct Device {
    SpeakerStream stream{buffer};
    uint64_t start = pit_input_hz; // the machine has run a second
    double rate_error = 0;
    std::vector<float> out;

    uint64_t ideal(int k) const {
        return start + uint64_t(k * buffer * SpeakerStream::cycles_per_sample / (1 + rate_error));
    }
    void callback(uint64_t now) {
        size_t at = out.size();
        out.resize(at + buffer);
        stream.fill(out.data() + at, buffer, now);
    }
};

// First and last sample of the sounding run, or -1.
std::pair<long, long> sounding_span(const std::vector<float>& x) {
    long first = -1, last = -1;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::abs(x[i]) > 0.02f * SquareVoice::amplitude) {
            if (first < 0) first = long(i);
            last = long(i);
        }
    }
    return {first, last};
}

TEST(SpeakerStream, ChangesSoundAtTheirTicksAndNotesKeepTheirLength) {
    Device d;
    // A note of 50 ticks (100 ms) starting at tick 100 after the first callback.
    uint64_t on = d.ideal(0) + 100 * tick, off = on + 50 * tick;
    d.stream.push({on, 1193182 / 440});
    d.stream.push({off, 0});
    for (int k = 0; k < 60; ++k)
        d.callback(d.ideal(k));
    auto [first, last] = sounding_span(d.out);
    double start_time = double(d.ideal(0)) - d.stream.delay_cycles();
    long expected_first =
        long(std::ceil((double(on) - start_time) / SpeakerStream::cycles_per_sample));
    EXPECT_NEAR(first, expected_first, 2);
    double length = double(last - first + 1) / audio_rate;
    EXPECT_NEAR(length, 50.0 * tick / pit_input_hz, 1.5e-3); // within the ramps
    EXPECT_EQ(d.stream.late_changes(), 0u);
    EXPECT_EQ(d.stream.underruns(), 0u);
}

TEST(SpeakerStream, DelayStaysWithinTheLatencyBudget) {
    SpeakerStream stream{buffer};
    // One buffer ahead, a jitter margin, and the device's own buffering on top stay
    // inside 40 ms.
    double ms = stream.delay_cycles() * 1000 / pit_input_hz;
    EXPECT_GE(ms, 10.0);
    EXPECT_LE(ms + 2 * 10.0, 40.0);
}

struct ClockCase {
    const char* name;
    double rate_error;  // the device's clock against the machine's
    uint64_t jitter;    // callbacks arrive up to this many cycles late
    bool startup_burst; // the device asks for two buffers at once at the start
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(StreamClock, NeverDriftsNorRendersAChangeBeforeItArrives) {
    const ClockCase& c = GetParam();
    Device d;
    d.rate_error = c.rate_error;
    uint32_t lcg = 12345;
    uint64_t last_pushed = d.start;
    double worst = 0;
    const int callbacks = 6000; // a minute of sound
    for (int k = 0; k < callbacks; ++k) {
        lcg = lcg * 1664525u + 1013904223u;
        uint64_t now = d.ideal(k) + (c.jitter ? (lcg >> 8) % c.jitter : 0);
        if (c.startup_burst && k == 1) now = d.ideal(0);
        // The game hands over each tick's change about a millisecond after the tick.
        for (uint64_t t = last_pushed + tick; t + pit_input_hz / 1000 <= now; t += tick) {
            d.stream.push({t, (t / tick) % 2 ? 2000u : 0u});
            last_pushed = t;
        }
        d.callback(now);
        if (k > callbacks / 2) {
            double error = double(now) - d.stream.delay_cycles() -
                           (d.stream.time() - buffer * SpeakerStream::cycles_per_sample);
            worst = std::max(worst, std::abs(error));
        }
    }
    EXPECT_EQ(d.stream.late_changes(), 0u);
    EXPECT_EQ(d.stream.underruns(), 0u);
    // After settling the samples follow the machine's clock to within the jitter.
    EXPECT_LT(worst, double(c.jitter) + pit_input_hz * 0.002);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, StreamClock,
    ::testing::Values(ClockCase{"exact", 0, 0, false}, ClockCase{"fast_clock", 0.0005, 0, false},
                      ClockCase{"slow_clock", -0.0005, 0, false},
                      // A device a percent and a half off, either way, and jittery.
                      ClockCase{"much_slower_clock", -0.015, pit_input_hz / 2000, false},
                      ClockCase{"much_faster_clock", 0.015, pit_input_hz / 2000, false},
                      ClockCase{"jittery", 0.0002, pit_input_hz * 3 / 1000, false},
                      ClockCase{"startup_burst", 0, 0, true}),
    [](const ::testing::TestParamInfo<ClockCase>& p) { return std::string(p.param.name); });

TEST(SpeakerStream, AStalledDeviceCatchesUpInOneJump) {
    Device d;
    d.callback(d.ideal(0));
    d.callback(d.ideal(1));
    uint64_t resumed = d.ideal(1) + pit_input_hz / 5; // 200 ms without a callback
    d.callback(resumed);
    EXPECT_EQ(d.stream.underruns(), 1u);
    EXPECT_NEAR(
        d.stream.time(),
        double(resumed) - d.stream.delay_cycles() + buffer * SpeakerStream::cycles_per_sample, 1.0);
    // A change that came during the stall sounds at once, counted late.
    d.stream.push({resumed - pit_input_hz / 10, 2000});
    d.callback(resumed + uint64_t(buffer * SpeakerStream::cycles_per_sample));
    EXPECT_EQ(d.stream.late_changes(), 1u);
    auto [first, last] = sounding_span(d.out);
    EXPECT_GE(first, 3 * buffer);
    EXPECT_LT(first, 3 * buffer + 10);
    (void)last;
}

} // namespace

namespace {

// While the machine stands still the speaker fades to silence and the stream keeps its
// place; when it goes on, the note that was sounding sounds again.
TEST(SpeakerStream, AHeldMachineIsSilentAndItsNoteComesBack) {
    Device d;
    d.stream.push({d.ideal(0), 1193182 / 440});
    for (int k = 0; k < 10; ++k)
        d.callback(d.ideal(k));
    ASSERT_GT(std::abs(d.out.back()), 0.0f) << "the note sounds";
    double place = d.stream.time();
    // Ten seconds away: the machine's clock stands, the device goes on asking.
    std::vector<float> away(size_t(buffer) * 1000);
    for (int k = 0; k < 1000; ++k)
        d.stream.fill(away.data() + size_t(k) * buffer, buffer, d.ideal(10), true);
    EXPECT_EQ(d.stream.time(), place);
    for (size_t i = size_t(audio_rate) * 3; i < away.size(); ++i)
        ASSERT_EQ(away[i], 0.0f) << "sample " << i << " of the time away";
    for (int k = 10; k < 20; ++k)
        d.callback(d.ideal(k));
    auto [first, last] = sounding_span(std::vector<float>(d.out.end() - buffer * 5, d.out.end()));
    EXPECT_EQ(first, 0) << "the note sounds again";
    EXPECT_EQ(d.stream.underruns(), 0u) << "no time to catch up";
}

} // namespace
