// Where the picture goes in the window: the 4:3 letterbox, the integer pre-scale of the
// sharp-bilinear filter, and the way back from a window position to a screen pixel.
// All sizes are real output pixels. No SDL here.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "machine/front/picture_scale.h"
#include "machine/front/settings.h"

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

// The same within a part of the output.
inline Rect letterbox_in(const Rect& area) {
    Rect r = letterbox(area.w, area.h);
    r.x += area.x;
    r.y += area.y;
    return r;
}

// The picture at whole multiples (machine/front/picture_scale.h, the page's too), centred
// in an area (letterboxed at 4:3 where not even one fits).
inline Rect whole_box_in(int source_w, int source_h, const Rect& area) {
    front::WholeMultiples m = front::whole_multiples(source_w, source_h, area.w, area.h);
    if (!m.x) return letterbox_in(area);
    int w = source_w * m.x, h = source_h * m.y;
    return {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}

// Where a `source_w` x `source_h` picture goes in an area at a scale: whole multiples
// for `integer`, else the 4:3 letterbox.
inline Rect picture_place(front::PictureScale scale, int source_w, int source_h, const Rect& area) {
    if (scale == front::PictureScale::integer) return whole_box_in(source_w, source_h, area);
    return letterbox_in(area);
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

// A window measured twice: in its own units (points, the units of its mouse events and
// of pointer warps) and in the real output pixels the picture is placed in.
struct WindowScale {
    int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
    Rect picture; // where the picture lies, in output pixels; none: the 4:3 letterbox
};

inline Rect picture_in(const WindowScale& s) {
    return s.picture.w > 0 && s.picture.h > 0 ? s.picture : letterbox(s.out_w, s.out_h);
}

// Along one axis: the screen pixel under the middle of window position `at`, counted
// on beyond the picture's edges (negative, or `screen` and more, in the bars).
inline int64_t pixel_under(int at, int window, int out, int dest_at, int dest_size, int screen) {
    // Output pixels times 2 `window`, to stay whole.
    int64_t offset = (2 * int64_t(at) + 1) * out - 2 * int64_t(dest_at) * window;
    int64_t span = 2 * int64_t(window) * dest_size;
    int64_t scaled = offset * screen;
    return scaled >= 0 ? scaled / span : -((-scaled + span - 1) / span);
}

// The screen pixel under the middle of a window position (a point); `over` tells
// whether that is on the picture. Positions in the bars are held at its nearest edge.
inline ScreenPoint screen_point_in(const WindowScale& s, int window_x, int window_y, bool& over,
                                   int screen_w = 320, int screen_h = 200) {
    over = false;
    if (s.window_w <= 0 || s.window_h <= 0) return {};
    Rect dest = picture_in(s);
    if (dest.w <= 0 || dest.h <= 0) return {};
    int64_t x = pixel_under(window_x, s.window_w, s.out_w, dest.x, dest.w, screen_w);
    int64_t y = pixel_under(window_y, s.window_h, s.out_h, dest.y, dest.h, screen_h);
    over = x >= 0 && x < screen_w && y >= 0 && y < screen_h;
    return {int(std::clamp<int64_t>(x, 0, screen_w - 1)),
            int(std::clamp<int64_t>(y, 0, screen_h - 1))};
}

// The window position over the middle of a screen pixel (held to the picture), one
// that maps back to that very pixel wherever the output's pixels and the window's
// points are not the same size. False when the window has no size.
inline bool window_point_of(const WindowScale& s, ScreenPoint p, int& window_x, int& window_y,
                            int screen_w = 320, int screen_h = 200) {
    if (s.window_w <= 0 || s.window_h <= 0 || s.out_w <= 0 || s.out_h <= 0) return false;
    Rect dest = picture_in(s);
    if (dest.w <= 0 || dest.h <= 0) return false;
    p.x = std::clamp(p.x, 0, screen_w - 1);
    p.y = std::clamp(p.y, 0, screen_h - 1);
    // The middle of the pixel, in output pixels and then in points (rounded down).
    int64_t ox2 = 2 * int64_t(dest.x) * screen_w + int64_t(2 * p.x + 1) * dest.w; // / 2 screen_w
    int64_t oy2 = 2 * int64_t(dest.y) * screen_h + int64_t(2 * p.y + 1) * dest.h; // / 2 screen_h
    int wx = int(ox2 * s.window_w / (2 * int64_t(screen_w) * s.out_w));
    int wy = int(oy2 * s.window_h / (2 * int64_t(screen_h) * s.out_h));
    // Where a point is larger than an output pixel, the middle of the point found can
    // lie in the next screen pixel: then the point before is the one.
    for (int i = 0; i < 2 && pixel_under(wx, s.window_w, s.out_w, dest.x, dest.w, screen_w) > p.x;
         ++i)
        --wx;
    for (int i = 0; i < 2 && pixel_under(wy, s.window_h, s.out_h, dest.y, dest.h, screen_h) > p.y;
         ++i)
        --wy;
    window_x = wx;
    window_y = wy;
    return true;
}

} // namespace machine::sdl
