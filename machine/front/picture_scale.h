// The `integer` scaling of the picture (the settings' `scale`): whole multiples of a
// source pixel across and down, so that every pixel is the same size. Shared by the
// window and the page, so that the name means the same in both; neither SDL nor the
// browser here.
#pragma once
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace machine::front {

struct WholeMultiples {
    int x = 0, y = 0;
};

// The tallest multiple that fits, and across it the one whose shape comes nearest a
// pixel's at 4:3 (1.2 times as tall as wide for 320 x 200 and 640 x 400), within a
// quarter of it either way: 4 x 5 at 1440 x 1080, 3 x 4 at 1067 x 800, 3 x 3 at 960 x 600;
// {0, 0} when not even one fits (the picture is then shown as `sharp` shows it).
inline WholeMultiples whole_multiples(int source_w, int source_h, int out_w, int out_h) {
    if (source_w <= 0 || source_h <= 0) return {};
    const double shape = 3.0 * source_w / (4.0 * source_h); // a pixel's height over its width
    for (int y = out_h / source_h; y >= 1; --y) {
        WholeMultiples best;
        double miss = 0;
        for (int x : {int(y / shape), int(y / shape) + 1}) {
            if (x < 1 || int64_t(x) * source_w > out_w) continue;
            const double ratio = double(y) / x / shape;
            if (ratio > 1.25 || ratio < 1 / 1.25) continue;
            const double m = std::abs(double(y) / x - shape);
            if (!best.x || m < miss) best = {x, y}, miss = m;
        }
        if (best.x) return best;
    }
    return {};
}

} // namespace machine::front
