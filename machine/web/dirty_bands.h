// What changed between two frames of the same size, as the page redraws it: the frame cut
// into bands of rows, each with the columns from its first changed pixel to its last.
// Most of a frame in play stays as it was (the field, the mushrooms): only the bands and
// columns that changed are copied onto the canvas again. Neither the browser nor the
// module here: the tests use it as it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine::web {

struct Band {
    int x0, y0, x1, y1; // the changed pixels lie in [x0, x1) x [y0, y1)
};

constexpr int band_rows = 8;

// The bands of `next` that differ from `previous` (both `width` x `height`, row by row);
// every row of a frame of another size, or after none.
inline std::vector<Band> dirty_bands(const std::vector<uint32_t>& previous,
                                     const std::vector<uint32_t>& next, int width, int height) {
    std::vector<Band> bands;
    if (width <= 0 || height <= 0 || next.size() != std::size_t(width) * std::size_t(height)) return bands;
    if (previous.size() != next.size()) {
        bands.push_back({0, 0, width, height});
        return bands;
    }
    for (int y0 = 0; y0 < height; y0 += band_rows) {
        int y1 = y0 + band_rows < height ? y0 + band_rows : height;
        int x0 = width, x1 = 0;
        for (int y = y0; y < y1; ++y) {
            const uint32_t* a = previous.data() + std::size_t(y) * std::size_t(width);
            const uint32_t* b = next.data() + std::size_t(y) * std::size_t(width);
            int left = 0;
            while (left < width && a[left] == b[left])
                ++left;
            if (left == width) continue;
            int right = width;
            while (a[right - 1] == b[right - 1])
                --right;
            if (left < x0) x0 = left;
            if (right > x1) x1 = right;
        }
        if (x1 > x0) bands.push_back({x0, y0, x1, y1});
    }
    return bands;
}

} // namespace machine::web
