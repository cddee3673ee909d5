// The speaker on the sound card (audio.cpp).
#pragma once
#include <cstdint>

namespace machine::sdl {

void open_audio();
void close_audio();
void push_speaker_change(uint64_t cycles, uint32_t divisor);
bool audio_playing();
uint64_t audio_underruns();
uint64_t audio_late_changes();
// Samples the device has taken (its real rate, against the 48000 a second asked for).
uint64_t audio_samples();

// The speaker's loudness, 0 to 100 (audio.cpp).
void set_volume(int percent);

} // namespace machine::sdl
