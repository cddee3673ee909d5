// The PC speaker as the sound card plays it: a band-limited square wave, and the stream
// that places every change of the speaker at the machine time of the tick that made it.
// The game thread pushes changes; the audio callback renders. Shared by the window and
// the page; neither SDL nor the browser here, so the tests can drive it with a clock of
// their own.
#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "machine/timer.h"

namespace machine::front {

constexpr int audio_rate = 48000;

// A square wave of a given frequency, its edges smoothed with polyBLEP residuals so that
// the harmonics above the Nyquist frequency do not fold back as a whine. It fades in and
// out over a millisecond so that starting and stopping do not click. The wave swings
// about zero, and a high-pass far below hearing (the speaker's own coupling, in effect)
// takes out the offset that a sweep of short uneven half-cycles leaves behind.
class SquareVoice {
  public:
    static constexpr float amplitude = 0.14f; // a square wave is loud: about -17 dBFS
    static constexpr int ramp_samples = audio_rate / 1000;
    // Above this the tone is inaudible and could only alias: the speaker goes quiet.
    static constexpr double highest_hz = audio_rate * 0.45;

    void set_frequency(double hz) {
        if (hz > 0 && hz < highest_hz) {
            if (!sounding_ && gain_ == 0) phase_ = 0; // a fresh tone starts on its edge
            increment_ = hz / audio_rate;
            sounding_ = true;
        } else {
            sounding_ = false; // the oscillator runs on through the fade
        }
    }

    bool sounding() const { return sounding_; }
    bool quiet() const { return !sounding_ && gain_ == 0; }

    float next() {
        float target = sounding_ ? 1.0f : 0.0f;
        if (gain_ < target)
            gain_ = std::min(target, gain_ + 1.0f / ramp_samples);
        else if (gain_ > target)
            gain_ = std::max(target, gain_ - 1.0f / ramp_samples);
        float x = 0;
        if (gain_ > 0) {
            double dt = increment_;
            double value = phase_ < 0.5 ? 1.0 : -1.0;
            value += blep(phase_, dt);
            double half = phase_ + 0.5;
            value -= blep(half - std::floor(half), dt);
            phase_ += dt;
            phase_ -= std::floor(phase_);
            x = float(value) * amplitude * gain_;
        }
        // y[n] = x[n] - x[n-1] + r y[n-1], a corner at about 3 Hz.
        float y = x - dc_x_ + dc_pole * dc_y_;
        dc_x_ = x;
        dc_y_ = std::abs(y) < 1e-9f ? 0.0f : y;
        return y;
    }

  private:
    // The polynomial residual of a unit step at phase 0, for a phase `t` of a wave
    // advancing `dt` a sample.
    static double blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    double phase_ = 0;
    double increment_ = 0;
    float gain_ = 0;
    bool sounding_ = false;
    static constexpr float dc_pole = 0.9996f;
    float dc_x_ = 0;
    float dc_y_ = 0;
};

struct SpeakerChange {
    uint64_t cycles;  // machine time of the tick that made it
    uint32_t divisor; // 0 for silence
};

// Maps machine time onto the audio device's sample clock with a fixed delay, so that a
// change made at machine time t sounds at t + delay (plus the device's own buffering),
// and notes last exactly as many ticks as they were given. The mapping follows the
// callback's view of the machine clock through a slow loop, so the two clocks cannot
// drift apart. The delay is one device buffer and a margin for the callback's jitter:
// a callback that finds the samples further ahead than the margin (the device's start-up
// bursts) steps back, so that no change arrives after its moment has been rendered; a
// stall of the device is caught up in one jump.
class SpeakerStream {
  public:
    static constexpr double cycles_per_sample = double(pit_input_hz) / audio_rate;
    static constexpr double margin_cycles = pit_input_hz * 0.005;

    explicit SpeakerStream(int buffer_samples = 480)
        : delay_(buffer_samples * cycles_per_sample + margin_cycles) {}

    // Machine cycles from a change to the rendering of its moment.
    double delay_cycles() const { return delay_; }

    // Game thread.
    void push(SpeakerChange change) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(change);
    }

    // Audio thread: the next `count` samples, for a callback that runs at machine time
    // `now_cycles`. While the machine is `held` (it stands still) the speaker fades to
    // silence and the stream keeps its place; the note sounding comes back after it.
    void fill(float* out, int count, uint64_t now_cycles, bool held = false) {
        if (held) {
            if (!held_) voice_.set_frequency(0);
            held_ = true;
            for (int i = 0; i < count; ++i)
                out[i] = voice_.next();
            return;
        }
        if (held_) {
            held_ = false;
            voice_.set_frequency(hz_);
        }
        double target = double(now_cycles) - delay_;
        if (!started_) {
            time_ = target;
            started_ = true;
        }
        double error = target - time_;
        if (error > resync_cycles) {
            underruns_.fetch_add(1, std::memory_order_relaxed);
            time_ = target;
            filtered_error_ = 0;
            rate_.restart();
        } else if (error < -margin_cycles) {
            time_ = target; // a step back: the device's pace is still what was measured
            filtered_error_ = 0;
        } else {
            filtered_error_ += (error - filtered_error_) * 0.05;
        }
        double adjust = std::clamp(filtered_error_ / (2.0 * pit_input_hz), -0.001, 0.001);
        double step = cycles_per_sample * rate_.ratio(now_cycles) * (1.0 + adjust);
        rate_.rendered(count);

        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_.insert(work_.end(), pending_.begin(), pending_.end());
            pending_.clear();
        }
        // A change belongs to the first sample at or after its time; one that should
        // have gone into an earlier buffer came too late.
        for (size_t i = next_; i < work_.size(); ++i) {
            if (double(work_[i].cycles) <= time_ - step)
                late_.fetch_add(1, std::memory_order_relaxed);
        }
        for (int i = 0; i < count; ++i) {
            while (next_ < work_.size() && double(work_[next_].cycles) <= time_) {
                uint32_t divisor = work_[next_++].divisor;
                hz_ = divisor ? double(pit_input_hz) / divisor : 0.0;
                voice_.set_frequency(hz_);
            }
            out[i] = voice_.next();
            time_ += step;
        }
        if (next_ == work_.size()) {
            work_.clear();
            next_ = 0;
        }
    }

    // Machine time of the next sample to be rendered (audio thread, or tests).
    double time() const { return time_; }
    // Callbacks that found the device had run dry (the clock far ahead of the samples).
    uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    // Changes that arrived after their moment had been rendered (played late).
    uint64_t late_changes() const { return late_.load(std::memory_order_relaxed); }

  private:
    static constexpr double resync_cycles = pit_input_hz * 0.060;

    // Some devices take their samples at a rate a percent or more off what they were
    // asked for (a virtual machine's, a sound server's stand-in that sleeps a buffer's
    // time and then some). The slow loop alone, kept within a thousandth so that pitch
    // does not wobble, could not follow: the stream would fall behind until it jumped.
    // So the rate is measured over the whole run since the device settled (callbacks
    // are only as punctual as the scheduler: a long span averages that out) and each
    // sample covers that much machine time.
    class DeviceRate {
      public:
        void restart() { *this = DeviceRate{}; }
        // Machine cycles a sample covers, against the nominal; 1 until measured.
        double ratio(uint64_t now) {
            if (callbacks_ < settle_callbacks) {
                if (++callbacks_ == settle_callbacks) {
                    anchor_ = now;
                    samples_ = 0;
                }
                return ratio_;
            }
            uint64_t elapsed = now - anchor_;
            if (elapsed >= measure_cycles && samples_ > 0) {
                double r = double(elapsed) / (double(samples_) * cycles_per_sample);
                ratio_ = std::clamp(r, 1.0 - largest_error, 1.0 + largest_error);
            }
            return ratio_;
        }
        void rendered(int count) { samples_ += uint64_t(count); }

      private:
        static constexpr int settle_callbacks = 5; // past the start-up bursts
        static constexpr uint64_t measure_cycles = pit_input_hz / 2;
        static constexpr double largest_error = 0.03;
        int callbacks_ = 0;
        uint64_t anchor_ = 0;
        uint64_t samples_ = 0;
        double ratio_ = 1.0;
    };

    std::mutex mutex_;
    std::vector<SpeakerChange> pending_; // guarded by mutex_

    // Audio thread only.
    std::vector<SpeakerChange> work_;
    size_t next_ = 0;
    SquareVoice voice_;
    double hz_ = 0;     // what the speaker plays
    bool held_ = false; // the machine stands still
    double delay_;
    double time_ = 0;
    double filtered_error_ = 0;
    bool started_ = false;
    DeviceRate rate_;

    std::atomic<uint64_t> underruns_{0};
    std::atomic<uint64_t> late_{0};
};

// The speaker as a device that takes each buffer exactly when its samples are due would
// play it: every change from machine time 0 through the stream and the voice above, in
// the window's buffers, up to `end_cycles`. It is the window's sound where nothing
// stalls, computed with no clock but the machine's, so the same session gives the same
// samples from every build of the game.
inline std::vector<float> render_on_time(const std::vector<SpeakerChange>& changes,
                                         uint64_t end_cycles, int buffer_samples = 480) {
    SpeakerStream stream(buffer_samples);
    for (const SpeakerChange& c : changes)
        stream.push(c);
    std::vector<float> out;
    double buffer_cycles = buffer_samples * SpeakerStream::cycles_per_sample;
    for (uint64_t k = 0; double(k) * buffer_cycles < double(end_cycles); ++k) {
        // Each callback at the moment its first sample is due, to the nearest cycle.
        auto now = uint64_t(std::llround(stream.delay_cycles() + double(k) * buffer_cycles));
        size_t at = out.size();
        out.resize(at + size_t(buffer_samples));
        stream.fill(out.data() + at, buffer_samples, now);
    }
    return out;
}

} // namespace machine::front
