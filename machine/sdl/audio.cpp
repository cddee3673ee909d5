// The speaker through the sound card: 48 kHz mono, buffers of 10 ms, rendered on
// SDL's audio thread from the changes the game thread hands over. Without a sound
// device the game plays silently.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "machine/host.h"
#include "machine/sdl/backend.h"
#include "machine/front/speaker_synth.h"
#include "machine/sdl/watch.h"

namespace machine::sdl {
namespace {

using front::audio_rate;
using front::SpeakerStream;

constexpr int buffer_samples = 480; // 10 ms

SDL_AudioDeviceID device = 0;
std::unique_ptr<SpeakerStream> stream;

// Sound libraries print their own complaints when there is no sound card; a player
// without one only needs the game to be quiet.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

std::atomic<uint64_t> samples_taken{0};

void render(void* user, Uint8* bytes, int length) {
    auto* s = static_cast<SpeakerStream*>(user);
    samples_taken.fetch_add(uint64_t(length) / sizeof(float), std::memory_order_relaxed);
    bool held = false;
    uint64_t now = audio_clock(held);
    s->fill(reinterpret_cast<float*>(bytes), length / int(sizeof(float)), now, held);
}

} // namespace

void open_audio() {
    if (device) return;
    QuietStandardError quiet;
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

namespace machine::host {

void speaker_changed(uint64_t cycles, uint32_t divisor) {
    if (sdl::watch::active()) return sdl::watch::speaker_changed(cycles, divisor);
    sdl::push_speaker_change(cycles, divisor);
}

} // namespace machine::host
