// The sharp-bilinear scale done on the CPU, for windows without graphics hardware: each
// source pixel is repeated a whole number of times (the pre-scale), and that picture is
// smoothed onto the output, so that only the one output pixel at each pixel edge is a
// blend of two. Computed straight from the source: an output pixel is one source pixel
// or a weighted pair of neighbours. No SDL here.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace machine::sdl {

// For one axis: output pixel i is source `first[i]` blended with `first[i] + 1` by
// `weight[i]` / 256 (0: the first alone).
struct SharpAxis {
    std::vector<int> first;
    std::vector<uint16_t> weight;

    void build(int source, int output) {
        first.assign(size_t(std::max(output, 0)), 0);
        weight.assign(first.size(), 0);
        if (source <= 0 || output <= 0) return;
        int64_t prescale = std::max(1, output / source);
        int64_t scaled = int64_t(source) * prescale;
        for (int i = 0; i < output; ++i) {
            // The output pixel's centre in pre-scaled pixels, in 1/256ths, less a half
            // pixel: the left neighbour of the linear blend and the fraction past it.
            int64_t u = ((2 * int64_t(i) + 1) * scaled * 256 / output - 256) / 2;
            if (u < 0) u = 0;
            int64_t left = u / 256, fraction = u % 256;
            if (left >= scaled - 1) left = scaled - 1, fraction = 0;
            int a = int(left / prescale);
            int b = int((left + 1) / prescale);
            first[size_t(i)] = a;
            weight[size_t(i)] = uint16_t(b == a ? 0 : fraction);
        }
    }
};

// Blends two 0x00RRGGBB pixels, `w` / 256 of the way from `a` to `b`.
inline uint32_t blend_rgb(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t rb = ((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w) >> 8 & 0xFF00FF;
    uint32_t g = ((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w) >> 8 & 0x00FF00;
    return rb | g;
}

// Output rows [first, last) that were written.
struct RowBand {
    int first = 0, last = 0;
};

class SharpScaler {
  public:
    // Scales `src` (`sw` x `sh`) onto `out` (`ow` x `oh`, `pitch` bytes a row).
    void scale(const uint32_t* src, int sw, int sh, uint32_t* out, int ow, int oh, int pitch) {
        scale_changes(src, sw, sh, out, ow, oh, pitch, true);
    }

    // The same for a picture that was scaled onto the same `out` last time: only the
    // output rows that depend on a source row that changed are written again (all of
    // them when `all`, or when a size changed). A frame of play changes a few rows.
    const std::vector<RowBand>& scale_changes(const uint32_t* src, int sw, int sh, uint32_t* out,
                                              int ow, int oh, int pitch, bool all) {
        bands_.clear();
        if (sw <= 0 || sh <= 0 || ow <= 0 || oh <= 0) return bands_;
        if (sw != sw_ || ow != ow_) x_.build(sw, ow), all = true;
        if (sh != sh_ || oh != oh_) y_.build(sh, oh), all = true;
        sw_ = sw, sh_ = sh, ow_ = ow, oh_ = oh;
        const size_t row_pixels = size_t(sw);
        previous_.resize(size_t(sw) * size_t(sh));
        changed_.assign(size_t(sh), all);
        rows_.resize(size_t(sh) * size_t(ow));
        // Each source row that changed is widened once; output rows are copies or blends
        // of two.
        for (int r = 0; r < sh; ++r) {
            const uint32_t* s = src + size_t(r) * row_pixels;
            uint32_t* kept = previous_.data() + size_t(r) * row_pixels;
            if (!all) {
                if (std::memcmp(s, kept, row_pixels * sizeof(uint32_t)) == 0) continue;
                changed_[size_t(r)] = true;
            }
            std::memcpy(kept, s, row_pixels * sizeof(uint32_t));
            uint32_t* d = rows_.data() + size_t(r) * size_t(ow);
            for (int i = 0; i < ow; ++i) {
                uint32_t w = x_.weight[size_t(i)];
                int a = x_.first[size_t(i)];
                d[i] = w ? blend_rgb(s[a], s[a + 1], w) : s[a];
            }
        }
        for (int j = 0; j < oh; ++j) {
            int a = y_.first[size_t(j)];
            uint32_t w = y_.weight[size_t(j)];
            if (!changed_[size_t(a)] && !(w && changed_[size_t(a) + 1])) continue;
            if (!bands_.empty() && bands_.back().last == j)
                ++bands_.back().last;
            else
                bands_.push_back({j, j + 1});
            auto* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) +
                                                  size_t(j) * size_t(pitch));
            const uint32_t* top = rows_.data() + size_t(a) * size_t(ow);
            if (!w) {
                std::memcpy(d, top, size_t(ow) * sizeof(uint32_t));
                continue;
            }
            const uint32_t* bottom = top + ow;
            for (int i = 0; i < ow; ++i)
                d[i] = top[i] == bottom[i] ? top[i] : blend_rgb(top[i], bottom[i], w);
        }
        return bands_;
    }

  private:
    SharpAxis x_, y_;
    int sw_ = 0, sh_ = 0, ow_ = 0, oh_ = 0;
    std::vector<uint32_t> rows_;     // the source rows widened to the output
    std::vector<uint32_t> previous_; // the source as last scaled
    std::vector<bool> changed_;
    std::vector<RowBand> bands_;
};

} // namespace machine::sdl
