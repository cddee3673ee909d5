// Compile-time bitmaps painted from rows of characters, one character per pixel and a key
// that maps each character to a palette index ('.' is always 0). Mirrored and flipped
// frames are built from their originals here, so they can never drift apart. A row of the
// wrong length or an unknown character stops the build.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pixel_art {

struct Ink {
    char symbol;
    uint8_t index;
};

// W columns by H rows, row-major.
template <size_t W, size_t H> struct Bitmap {
    std::array<uint8_t, W * H> pixels{};
    constexpr uint8_t& operator[](size_t i) { return pixels[i]; }
    constexpr uint8_t operator[](size_t i) const { return pixels[i]; }
};

template <size_t N> consteval uint8_t ink_of(char symbol, const Ink (&inks)[N]) {
    if (symbol == '.') return 0;
    for (const Ink& ink : inks)
        if (ink.symbol == symbol) return ink.index;
    throw "pixel_art: a character with no ink in the key";
}

template <size_t W, size_t H, size_t N>
consteval Bitmap<W, H> paint(const std::string_view (&rows)[H], const Ink (&inks)[N]) {
    Bitmap<W, H> out{};
    for (size_t r = 0; r < H; ++r) {
        if (rows[r].size() != W) throw "pixel_art: a row of the wrong width";
        for (size_t c = 0; c < W; ++c)
            out[r * W + c] = ink_of(rows[r][c], inks);
    }
    return out;
}

template <size_t W, size_t H> consteval Bitmap<W, H> mirror(const Bitmap<W, H>& in) {
    Bitmap<W, H> out{};
    for (size_t r = 0; r < H; ++r)
        for (size_t c = 0; c < W; ++c)
            out[r * W + c] = in[r * W + (W - 1 - c)];
    return out;
}

template <size_t W, size_t H> consteval Bitmap<W, H> flip(const Bitmap<W, H>& in) {
    Bitmap<W, H> out{};
    for (size_t r = 0; r < H; ++r)
        for (size_t c = 0; c < W; ++c)
            out[r * W + c] = in[(H - 1 - r) * W + c];
    return out;
}

// Every pixel of index `from` becomes `to`.
template <size_t W, size_t H>
consteval Bitmap<W, H> recolour(const Bitmap<W, H>& in, uint8_t from, uint8_t to) {
    Bitmap<W, H> out = in;
    for (uint8_t& pixel : out.pixels)
        if (pixel == from) pixel = to;
    return out;
}

// The nonzero pixels of `top` (tw x th) laid over `base` with their top-left corner at
// column `x`, row `y`.
template <size_t W, size_t H, size_t TW, size_t TH>
consteval Bitmap<W, H> overlay(const Bitmap<W, H>& base, const Bitmap<TW, TH>& top, size_t x,
                               size_t y) {
    Bitmap<W, H> out = base;
    for (size_t r = 0; r < TH; ++r)
        for (size_t c = 0; c < TW; ++c)
            if (top[r * TW + c] != 0) out[(y + r) * W + x + c] = top[r * TW + c];
    return out;
}

} // namespace pixel_art

// The game's bitmaps are plain arrays of bytes; these spell a compile-time bitmap out as
// their brace initialisers.
#define PIXEL_ART_8(a, o)                                                                          \
    a[(o) + 0], a[(o) + 1], a[(o) + 2], a[(o) + 3], a[(o) + 4], a[(o) + 5], a[(o) + 6], a[(o) + 7]
#define PIXEL_ART_16(a)                                                                            \
    { PIXEL_ART_8(a, 0), PIXEL_ART_8(a, 8) }
#define PIXEL_ART_64(a)                                                                            \
    {                                                                                              \
        PIXEL_ART_8(a, 0), PIXEL_ART_8(a, 8), PIXEL_ART_8(a, 16), PIXEL_ART_8(a, 24),              \
            PIXEL_ART_8(a, 32), PIXEL_ART_8(a, 40), PIXEL_ART_8(a, 48), PIXEL_ART_8(a, 56)         \
    }
#define PIXEL_ART_128(a)                                                                           \
    {                                                                                              \
        PIXEL_ART_8(a, 0), PIXEL_ART_8(a, 8), PIXEL_ART_8(a, 16), PIXEL_ART_8(a, 24),              \
            PIXEL_ART_8(a, 32), PIXEL_ART_8(a, 40), PIXEL_ART_8(a, 48), PIXEL_ART_8(a, 56),        \
            PIXEL_ART_8(a, 64), PIXEL_ART_8(a, 72), PIXEL_ART_8(a, 80), PIXEL_ART_8(a, 88),        \
            PIXEL_ART_8(a, 96), PIXEL_ART_8(a, 104), PIXEL_ART_8(a, 112), PIXEL_ART_8(a, 120)      \
    }
