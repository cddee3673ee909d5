// How the picture is scaled onto a window or a page, by the name the settings give it:
// `sharp` (the default: the picture fills the largest 4:3 box, each pixel's inside in its
// own colour and only its edges blended), `integer` (every pixel the same whole number
// of output pixels wide and tall, with borders) and `crt` (the sharp picture with
// scanlines and a slight glow). Shared by the window and the page, so that a name means
// the same in both; neither SDL nor the browser here.
#pragma once
#include <cmath>
#include <string_view>

namespace machine::front {

enum class PictureScale { sharp, integer, crt };

inline const char* picture_scale_name(PictureScale s) {
    switch (s) {
    case PictureScale::integer: return "integer";
    case PictureScale::crt: return "crt";
    case PictureScale::sharp: break;
    }
    return "sharp";
}

// False (and `s` unchanged) for a name that is none of the three.
inline bool picture_scale_named(std::string_view name, PictureScale& s) {
    for (PictureScale each : {PictureScale::sharp, PictureScale::integer, PictureScale::crt}) {
        if (name == picture_scale_name(each)) {
            s = each;
            return true;
        }
    }
    return false;
}

struct WholeMultiples {
    int x = 1, y = 1;
};

// `integer`: the output pixels each of the frame's pixels takes, across and down, for a
// frame shown at 4:3 (320 x 200 and 640 x 400 alike have pixels 1.2 times as tall as
// wide). The largest that fit the output with the height within 15 % of that share of
// the width (4 x 5 at 1440 x 1080, 3 x 4 at 1067 x 800); where whole numbers that small
// come no nearer, the largest square pixels that fit (3 x 3 at 960 x 600), and at least
// 1 x 1.
inline WholeMultiples whole_multiples(int out_width, int out_height, int frame_width,
                                      int frame_height) {
    WholeMultiples m;
    if (frame_width <= 0 || frame_height <= 0) return m;
    const double tall = 0.75 * double(frame_width) / double(frame_height);
    const int most_down = out_height / frame_height;
    for (int x = out_width / frame_width; x >= 1; --x) {
        int y = int(std::lround(double(x) * tall));
        if (y > most_down) y = most_down;
        if (y < 1) continue;
        if (std::fabs(double(y) / double(x) - tall) <= 0.15 * tall) {
            m.x = x;
            m.y = y;
            return m;
        }
    }
    int square = out_width / frame_width < most_down ? out_width / frame_width : most_down;
    m.x = m.y = square < 1 ? 1 : square;
    return m;
}

} // namespace machine::front
