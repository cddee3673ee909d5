// The speaker through Web Audio: the window's synthesis (a band-limited square wave with
// every change at the time of its tick) rendered for the page's AudioWorklet (sound.js),
// 48 kHz mono in buffers of 256 samples (5.3 ms), whenever it has played one. The page starts the sound at the player's
// first click or key, as browsers allow no sound before; until then changes are dropped.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <memory>
#include <vector>

#include "machine/front/speaker_synth.h"
#include "machine/speaker.h"
#include "machine/timer.h"
#include "machine/web/web.h"

EM_JS(void, page_audio_away, (int away), { Page.audioAway(away != 0); });

namespace machine::web {
namespace {

constexpr int buffer_samples = 256;

std::unique_ptr<front::SpeakerStream> stream;
std::vector<float> samples;
uint64_t callbacks = 0;
uint64_t last_change = 0; // the speaker's last change, in machine time
bool sounding = false;

uint64_t machine_time(bool& held) {
    held = false;
    return machine_clock().machine();
}
AudioClock audio_now = machine_time;

} // namespace

void set_audio_clock(AudioClock clock) {
    audio_now = clock;
}

void push_speaker_change(uint64_t cycles, uint32_t divisor) {
    last_change = cycles;
    sounding = divisor != 0;
    if (stream) stream->push({cycles, divisor});
}

bool speaker_quiet(uint64_t now) {
    return !sounding && now - last_change >= machine::pit_input_hz;
}

void audio_away(bool away) {
    page_audio_away(away);
}

} // namespace machine::web

extern "C" {

// The page's audio has started: from now on the speaker's changes are kept for it.
// Returns the buffer size it is to ask for.
EMSCRIPTEN_KEEPALIVE int snarl_audio_start() {
    using namespace machine::web;
    if (!stream) {
        stream = std::make_unique<machine::front::SpeakerStream>(buffer_samples);
        samples.assign(buffer_samples, 0.0f);
        // A note already sounding is heard from now on.
        bool held = false;
        uint64_t now = audio_now(held);
        if (uint32_t hz = machine::speaker_frequency())
            stream->push({now, machine::pit_input_hz / hz});
    }
    return buffer_samples;
}

// The audio callback: the next `count` samples, rendered at machine time's now. The
// changes are stamped in machine time, and machine time lags the page's clock while the
// page is busy (drawing, or a timer that came late): followed by the same clock, the
// sound lags with it instead of losing its changes.
EMSCRIPTEN_KEEPALIVE const float* snarl_audio_fill(int count) {
    using namespace machine::web;
    if (!stream || count <= 0) return nullptr;
    if (size_t(count) > samples.size()) samples.resize(size_t(count));
    ++callbacks;
    bool held = false;
    uint64_t now = audio_now(held);
    stream->fill(samples.data(), count, now, held);
    if (float gain = volume_gain(); gain != 1.0f) {
        for (int i = 0; i < count; ++i)
            samples[size_t(i)] *= gain;
    }
    return samples.data();
}

// For the figures: the machine cycles from a change to the rendering of its moment, the
// callbacks, the callbacks that found the stream run dry, the changes played late.
EMSCRIPTEN_KEEPALIVE double snarl_audio_delay_ms() {
    auto& s = machine::web::stream;
    return s ? s->delay_cycles() / machine::web::MachineClock::cycles_per_ms : 0;
}
EMSCRIPTEN_KEEPALIVE double snarl_audio_callbacks() {
    return double(machine::web::callbacks);
}
EMSCRIPTEN_KEEPALIVE double snarl_audio_underruns() {
    auto& s = machine::web::stream;
    return s ? double(s->underruns()) : 0;
}
EMSCRIPTEN_KEEPALIVE double snarl_audio_late_changes() {
    auto& s = machine::web::stream;
    return s ? double(s->late_changes()) : 0;
}

} // extern "C"
