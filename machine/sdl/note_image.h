// A note drawn over the picture in the window (the words are machine/front/notes.h's):
// the text in the VGA's 8 x 16 font, light on a dark backing, every glyph pixel a whole
// square of output pixels so that it stays clear, centred at the picture's top edge,
// over the status line, where it hides least of play. It is drawn over what the window
// shows, never into the game's screen. No SDL here.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/core/cp437.h"
#include "machine/core/fonts.h"
#include "machine/core/text.h"
#include "machine/sdl/layout.h"
#include "machine/sdl/sharp_scale.h"

namespace machine::sdl {

struct NoteImage {
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // 0xAARRGGBB, row-major; alpha 255 is opaque
};

constexpr int note_glyph_w = 8, note_glyph_h = 16;
constexpr uint32_t note_ink = 0xFFF0F0F0;     // the letters
constexpr uint32_t note_backing = 0xE0101018; // the box behind them: dark, a little see-through
constexpr int note_pad_x = 4, note_pad_y = 2; // around the text, in glyph pixels

// The size of a glyph pixel for a picture `picture_h` output pixels tall: one up to about
// 1000 rows, then one more every 500.
inline int note_scale(int picture_h) {
    return std::max(1, picture_h / 500);
}

// The text as code page 437 bytes (what the font draws); a character it lacks is "?".
inline std::string note_bytes(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        int32_t u = core::next_code_point(utf8, i);
        int b = u < 0 ? -1 : u < 0x80 ? int(u) : core::cp437_from_unicode(uint32_t(u));
        out += b >= 0x20 ? char(b) : '?';
    }
    return out;
}

// The bytes cut in the middle to `most` characters ("..." in place of what is left out),
// so that both the start of a message and the end of a file name show.
inline std::string fit_note(const std::string& bytes, size_t most) {
    if (bytes.size() <= most) return bytes;
    if (most <= 3) return bytes.substr(0, most);
    size_t keep = most - 3, head = (keep + 1) / 2, tail = keep - head;
    return bytes.substr(0, head) + "..." + bytes.substr(bytes.size() - tail);
}

// The note for a picture `max_width` output pixels wide: cut to fit it.
inline NoteImage draw_note(const std::string& utf8, int scale, int max_width) {
    NoteImage img;
    std::string text = note_bytes(utf8);
    if (text.empty() || scale < 1) return img;
    int room = max_width / scale - 2 * note_pad_x;
    if (room < note_glyph_w) return img;
    text = fit_note(text, size_t(room / note_glyph_w));
    int w = int(text.size()) * note_glyph_w + 2 * note_pad_x;
    int h = note_glyph_h + 2 * note_pad_y;
    img.width = w * scale;
    img.height = h * scale;
    img.argb.assign(size_t(img.width) * size_t(img.height), note_backing);
    for (size_t c = 0; c < text.size(); ++c) {
        const uint8_t* glyph = core::font_8x16[uint8_t(text[c])];
        for (int r = 0; r < note_glyph_h; ++r) {
            for (int b = 0; b < note_glyph_w; ++b) {
                if (!(glyph[r] & (0x80 >> b))) continue;
                int x0 = (note_pad_x + int(c) * note_glyph_w + b) * scale;
                int y0 = (note_pad_y + r) * scale;
                for (int dy = 0; dy < scale; ++dy)
                    std::fill_n(img.argb.begin() + ptrdiff_t(y0 + dy) * img.width + x0, scale,
                                note_ink);
            }
        }
    }
    return img;
}

// Where the note goes over a picture placed at `picture`: centred, one glyph pixel below
// its top edge.
inline Rect note_place(const Rect& picture, const NoteImage& note, int scale) {
    return {picture.x + (picture.w - note.width) / 2, picture.y + scale, note.width, note.height};
}

// `a` (0xAARRGGBB) over `b` (0x00RRGGBB).
inline uint32_t over_rgb(uint32_t a, uint32_t b) {
    uint32_t alpha = a >> 24;
    return blend_rgb(b, a & 0xFFFFFF, alpha + (alpha >> 7)); // 255 is all of `a`
}

// Draws the note at `at` onto 0x00RRGGBB pixels `pitch` bytes a row, `out_w` x `out_h`,
// what falls outside them left out.
inline void blend_note(const NoteImage& note, const Rect& at, uint32_t* out, int out_w, int out_h,
                       int pitch) {
    for (int r = 0; r < note.height; ++r) {
        int y = at.y + r;
        if (y < 0 || y >= out_h) continue;
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) +
                                                size_t(y) * size_t(pitch));
        const uint32_t* src = note.argb.data() + size_t(r) * size_t(note.width);
        for (int c = 0; c < note.width; ++c) {
            int x = at.x + c;
            if (x >= 0 && x < out_w) row[x] = over_rgb(src[c], row[x]);
        }
    }
}

} // namespace machine::sdl
