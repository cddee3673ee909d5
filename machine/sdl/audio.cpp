// The speaker through the sound card: 48 kHz mono, buffers of 10 ms, rendered on
// SDL's audio thread from the changes the game thread hands over. Without a sound
// device the game plays silently.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "machine/core/host_system.h"
#include "machine/front/speaker_synth.h"
#include "machine/sdl/audio.h"
#include "machine/sdl/clock.h"

namespace machine::sdl {
namespace {

using front::audio_rate;
using front::SpeakerStream;

constexpr int buffer_samples = 480; // 10 ms

SDL_AudioDeviceID device = 0;
std::unique_ptr<SpeakerStream> stream;

std::atomic<uint64_t> samples_taken{0};
std::atomic<float> volume{1.0f};

void render(void* user, Uint8* bytes, int length) {
    auto* s = static_cast<SpeakerStream*>(user);
    samples_taken.fetch_add(uint64_t(length) / sizeof(float), std::memory_order_relaxed);
    bool held = false;
    uint64_t now = audio_clock(held);
    auto* out = reinterpret_cast<float*>(bytes);
    int count = length / int(sizeof(float));
    s->fill(out, count, now, held);
    float v = volume.load(std::memory_order_relaxed);
    if (v != 1.0f) {
        for (int i = 0; i < count; ++i)
            out[i] *= v;
    }
}

} // namespace

void open_audio() {
    if (device) return;
    // Sound libraries print their own complaints when there is no sound card; a player
    // without one only needs the game to be quiet.
    core::host_system::QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    stream = std::make_unique<SpeakerStream>(buffer_samples);
    SDL_AudioSpec want{};
    want.freq = audio_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = buffer_samples;
    want.callback = render;
    want.userdata = stream.get();
    SDL_AudioSpec have{};
    // SDL converts to whatever the device takes, so the stream keeps its rate and size.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        stream.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

void close_audio() {
    if (!device) return;
    SDL_CloseAudioDevice(device); // waits for the callback to finish
    device = 0;
    stream.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void push_speaker_change(uint64_t cycles, uint32_t divisor) {
    if (stream) stream->push({cycles, divisor});
}

void set_volume(int percent) {
    // Loudness is heard on a scale of its own: the level falls as the square of the
    // setting, so that each step down sounds about as much quieter as the last.
    float share = float(percent < 0 ? 0 : percent > 100 ? 100 : percent) / 100.0f;
    volume.store(share * share, std::memory_order_relaxed);
}

bool audio_playing() {
    return device != 0;
}
uint64_t audio_underruns() {
    return stream ? stream->underruns() : 0;
}
uint64_t audio_samples() {
    return samples_taken.load(std::memory_order_relaxed);
}
uint64_t audio_late_changes() {
    return stream ? stream->late_changes() : 0;
}

} // namespace machine::sdl
