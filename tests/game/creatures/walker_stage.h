// A stage for the creatures that walk in from beyond the side edges: mode 0x13, a
// patterned background, a screen painted with a marker colour, quiet sound queues and
// the shared state a frame reads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/game_state.h"
#include "game/playfield.h"
#include "machine/testing.h"
#include "platform/sound.h"
#include "platform/video.h"
#include "tests/game/creatures/flyer_stage.h"

namespace walker_stage {

// Never a background colour: a pixel still showing it was not touched.
constexpr uint8_t marker = flyer_stage::untouched;

inline uint8_t background_colour(int x, int y) {
    return uint8_t(0x40 + (x * 7 + y * 3) % 0x60);
}

// The flying kinds' stage, with a patterned background so that a restore from the wrong
// place shows.
inline void prepare() {
    flyer_stage::prepare();
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x)
            background_buffer[y * screen_width + x] = background_colour(x, y);
    }
    player_can_die = 1;
}

inline uint8_t screen_at(int x, int y) {
    return screen[y * screen_width + x];
}
inline uint8_t background_at(int x, int y) {
    return background_buffer[y * screen_width + x];
}

// Every pixel of the box shows the background.
inline bool restored(int x, int y, int w, int h) {
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c)
            if (screen_at(c, r) != background_at(c, r)) return false;
    return true;
}

// No pixel of the box was written.
inline bool untouched(int x, int y, int w, int h) {
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c)
            if (screen_at(c, r) != marker) return false;
    return true;
}

// The sprite convention: image pixels where nonzero, the background elsewhere.
inline bool shows(const uint8_t* image, int image_w, int image_col, int x, int y, int h) {
    for (int r = 0; r < h; ++r) {
        uint8_t pixel = image[r * image_w + image_col];
        uint8_t want = pixel != 0 ? pixel : background_at(x, y + r);
        if (screen_at(x, y + r) != want) return false;
    }
    return true;
}

struct Tune {
    std::vector<int> notes; // duration and frequency of each note, in turn
    bool operator==(const Tune&) const = default;
};

inline Tune read_queue(const Note* queue, int16_t count) {
    Tune t;
    for (int i = 0; i < count; ++i) {
        t.notes.push_back(queue[i].duration);
        t.notes.push_back(queue[i].frequency);
    }
    return t;
}
inline Tune loop_tune() {
    return read_queue(loop_queue, loop_count);
}
inline Tune effect_tune() {
    return read_queue(effect_queue, effect_count);
}

// What a tune function puts on its queue, the queues left as they were.
inline Tune reference_loop(void (*tune)()) {
    int16_t count = loop_count, pos = loop_pos, active = loop_active;
    std::vector<Note> saved(loop_queue, loop_queue + count);
    tune();
    Tune t = loop_tune();
    std::copy(saved.begin(), saved.end(), loop_queue);
    loop_count = count;
    loop_pos = pos;
    loop_active = active;
    return t;
}
inline Tune reference_effect(void (*tune)()) {
    int16_t count = effect_count, pos = effect_pos, active = effect_active;
    tune();
    Tune t = read_queue(effect_queue + count, int16_t(effect_count - count));
    effect_count = count;
    effect_pos = pos;
    effect_active = active;
    return t;
}

} // namespace walker_stage
