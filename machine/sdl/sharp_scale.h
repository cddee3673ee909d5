// The sharp-bilinear scale done on the CPU, for windows without graphics hardware: each
// source pixel is repeated a whole number of times (the pre-scale), and that picture is
// smoothed onto the output, so that only the one output pixel at each pixel edge is a
// blend of two. Computed straight from the source: an output pixel is one source pixel
// or a weighted pair of neighbours. Onto whole multiples it is every pixel repeated. With
// scanlines, each source row is brightest along its middle and darker towards its edges,
// where a little of the next row's light glows in. No SDL here.
#pragma once
#include <algorithm>
#include <cmath>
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

// An output row made of source rows `a` and `b`, weighted `wa` and `wb` (in 256ths, at
// most 256 together).
struct RowMix {
    int a = 0, b = 0;
    uint16_t wa = 256, wb = 0;
};

// The rows of the sharp scale: each the blend of a row and the next that SharpAxis gives.
inline std::vector<RowMix> sharp_rows(int source, int output) {
    SharpAxis axis;
    axis.build(source, output);
    std::vector<RowMix> rows(axis.first.size());
    for (size_t j = 0; j < rows.size(); ++j) {
        uint16_t w = axis.weight[j];
        rows[j] = {axis.first[j], w ? axis.first[j] + 1 : axis.first[j], uint16_t(256 - w), w};
    }
    return rows;
}

// How deep the scanlines are at a row's edges, and how much of the next row's light glows
// into what they take away.
constexpr double scanline_depth = 0.55;
constexpr double scanline_glow = 0.4;

// The rows with scanlines: output row j lies at some height within its source row; at
// its middle the row has all its light, at its edges 1 - scanline_depth of it, and of the
// rest scanline_glow comes from the nearer neighbouring row.
inline std::vector<RowMix> scanline_rows(int source, int output) {
    std::vector<RowMix> rows(size_t(std::max(output, 0)));
    if (source <= 0) return rows;
    for (int j = 0; j < output; ++j) {
        double v = (j + 0.5) * source / output;
        int a = std::min(int(v), source - 1);
        double f = v - a;                  // 0 at the row's top, 1 at its bottom
        double edge = std::abs(2 * f - 1); // 0 in the middle, 1 at an edge
        double light = 1 - scanline_depth * edge * edge;
        int b = std::clamp(f < 0.5 ? a - 1 : a + 1, 0, source - 1);
        auto wa = uint16_t(std::lround(light * 256));
        auto wb = uint16_t(std::lround((1 - light) * scanline_glow * 256));
        if (b == a) wa = uint16_t(std::min(256, wa + wb)), wb = 0;
        rows[size_t(j)] = {a, b, wa, wb};
    }
    return rows;
}

// Two 0x00RRGGBB pixels weighted `wa` and `wb` / 256 (at most 256 together).
inline uint32_t mix_rgb(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb) {
    uint32_t rb = ((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb) >> 8 & 0xFF00FF;
    uint32_t g = ((a & 0x00FF00) * wa + (b & 0x00FF00) * wb) >> 8 & 0x00FF00;
    return rb | g;
}

// Blends two 0x00RRGGBB pixels, `w` / 256 of the way from `a` to `b`.
inline uint32_t blend_rgb(uint32_t a, uint32_t b, uint32_t w) {
    return mix_rgb(a, 256 - w, b, w);
}

// Output rows [first, last) that were written.
struct RowBand {
    int first = 0, last = 0;
};

class SharpScaler {
  public:
    // Scanlines over the picture from now on (a change draws it all again).
    void set_scanlines(bool on) {
        if (on == scanlines_) return;
        scanlines_ = on;
        sh_ = -1;
    }

    // Scales `src` (`sw` x `sh`) onto `out` (`ow` x `oh`, `pitch` bytes a row).
    void scale(const uint32_t* src, int sw, int sh, uint32_t* out, int ow, int oh, int pitch) {
        scale_changes(src, sw, sh, out, ow, oh, pitch, true);
    }

    // The same for a picture that was scaled onto the same `out` last time: only the
    // output rows that depend on a source row that changed are written again (all of
    // them when `all`, or when a size changed), and those in `also` whatever changed (a
    // note drawn over them, or one gone). A frame of play changes a few rows.
    const std::vector<RowBand>& scale_changes(const uint32_t* src, int sw, int sh, uint32_t* out,
                                              int ow, int oh, int pitch, bool all,
                                              const std::vector<RowBand>& also = {}) {
        bands_.clear();
        if (sw <= 0 || sh <= 0 || ow <= 0 || oh <= 0) return bands_;
        if (sw != sw_ || ow != ow_) x_.build(sw, ow), all = true;
        if (sh != sh_ || oh != oh_) {
            rows_mix_ = scanlines_ ? scanline_rows(sh, oh) : sharp_rows(sh, oh);
            all = true;
        }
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
            const RowMix& m = rows_mix_[size_t(j)];
            bool forced = std::any_of(also.begin(), also.end(),
                                      [j](const RowBand& b) { return j >= b.first && j < b.last; });
            if (!forced && !changed_[size_t(m.a)] && !(m.wb && changed_[size_t(m.b)])) continue;
            if (!bands_.empty() && bands_.back().last == j)
                ++bands_.back().last;
            else
                bands_.push_back({j, j + 1});
            auto* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) +
                                                  size_t(j) * size_t(pitch));
            const uint32_t* top = rows_.data() + size_t(m.a) * size_t(ow);
            if (m.wa == 256) {
                std::memcpy(d, top, size_t(ow) * sizeof(uint32_t));
                continue;
            }
            const uint32_t* other = rows_.data() + size_t(m.b) * size_t(ow);
            bool whole = m.wa + m.wb == 256; // a blend: alike pixels stay as they are
            for (int i = 0; i < ow; ++i)
                d[i] = whole && top[i] == other[i] ? top[i] : mix_rgb(top[i], m.wa, other[i], m.wb);
        }
        return bands_;
    }

  private:
    SharpAxis x_;
    std::vector<RowMix> rows_mix_;
    bool scanlines_ = false;
    int sw_ = 0, sh_ = 0, ow_ = 0, oh_ = 0;
    std::vector<uint32_t> rows_;     // the source rows widened to the output
    std::vector<uint32_t> previous_; // the source as last scaled
    std::vector<bool> changed_;
    std::vector<RowBand> bands_;
};

} // namespace machine::sdl
