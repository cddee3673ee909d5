// Where the picture goes in the window: the 4:3 letterbox, the integer pre-scale of the
// sharp-bilinear filter, and the way back from a window position to a screen pixel.
// All sizes are real output pixels. No SDL here.
#pragma once
#include <algorithm>
#include <cstdint>

namespace machine::sdl {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 rectangle that fits the output, centred.
inline Rect letterbox(int out_w, int out_h) {
    Rect r;
    if (out_w <= 0 || out_h <= 0) return r;
    if (int64_t(out_w) * 3 > int64_t(out_h) * 4) {
        r.h = out_h;
        r.w = std::max(1, int((int64_t(out_h) * 4 + 1) / 3));
    } else {
        r.w = out_w;
        r.h = std::max(1, int((int64_t(out_w) * 3 + 2) / 4));
    }
    r.w = std::min(r.w, out_w);
    r.h = std::min(r.h, out_h);
    r.x = (out_w - r.w) / 2;
    r.y = (out_h - r.h) / 2;
    return r;
}

// Sharp-bilinear: each source pixel is first repeated a whole number of times (the
// largest that does not exceed the output), so that the smooth final scale only ever
// blends across the one output pixel at each pixel edge.
struct Prescale {
    int x = 1, y = 1;
};

inline Prescale prescale_for(int source_w, int source_h, const Rect& dest) {
    Prescale p;
    if (source_w > 0) p.x = std::max(1, dest.w / source_w);
    if (source_h > 0) p.y = std::max(1, dest.h / source_h);
    return p;
}

// The screen pixel of mode 0x13 (0..319, 0..199) under an output position; positions in
// the bars are held at the nearest edge of the picture.
struct ScreenPoint {
    int x = 0, y = 0;
};

inline ScreenPoint screen_point(const Rect& dest, int out_x, int out_y, int screen_w = 320,
                                int screen_h = 200) {
    ScreenPoint p;
    if (dest.w <= 0 || dest.h <= 0) return p;
    int64_t dx = int64_t(out_x) - dest.x, dy = int64_t(out_y) - dest.y;
    p.x = int(std::clamp<int64_t>(dx * screen_w / dest.w, 0, screen_w - 1));
    p.y = int(std::clamp<int64_t>(dy * screen_h / dest.h, 0, screen_h - 1));
    return p;
}

} // namespace machine::sdl
