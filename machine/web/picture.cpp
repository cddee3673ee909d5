// The picture for the canvas. The display latches the game's picture at each retrace, and
// also as soon as the game has finished one (at its first sleep after drawing, once in a
// retrace period), as the window does; the page shows the latest at its next animation
// frame, so the game's 70.086 frames a second never wait for the display's refresh. A
// screen that does not change asks for no animation frames at all.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/core/render.h"
#include "machine/front/picture_scale.h"
#include "machine/web/dirty_bands.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "machine/web/web.h"

EM_JS(void, page_frame_due, (), { Page.frameDue(); });

namespace machine::web {
namespace {

constexpr uint64_t no_period = UINT64_MAX;
uint64_t latched_in_period = no_period;

// What the last picture rendered was made of, so that a retrace with nothing new costs a
// comparison, and the page is asked for an animation frame only when there is something
// to draw.
struct Source {
    uint8_t mode = 0xFF;
    bool display_on = false;
    bool pointer = false;
    int pointer_x = 0, pointer_y = 0;
    bool blink = false;
    int columns = 0, cursor_column = 0, cursor_row = 0;
    CursorShape cursor = CursorShape::normal;
    std::vector<uint8_t> pixels, dac;
    std::vector<TextCell> cells;
};

Source rendered_from;
bool rendered_once = false;
bool frame_asked = false;
core::Picture picture;
std::vector<uint8_t> rgba;
// The picture last handed to the page's drawing, and what changed from it in the frame
// handed now: a count, then each band's x0, y0, x1, y1.
std::vector<uint32_t> drawn_rgb;
std::vector<int> changed;
bool showing_picture = false;

bool same_cells(const TextCell* a, const std::vector<TextCell>& b, size_t count) {
    return b.size() == count && std::memcmp(a, b.data(), count * sizeof(TextCell)) == 0;
}

// Whether what the display shows now differs from what was rendered last.
bool showing_changed() {
    if (!rendered_once) return true;
    const Source& r = rendered_from;
    uint8_t mode = core::current_mode();
    if (mode != r.mode) return true;
    if (mode == mode_vga_256) {
        bool pointer = mouse_pointer_visible();
        if (core::shown_display_on() != r.display_on || pointer != r.pointer) return true;
        if (pointer && (mouse_pointer_x() != r.pointer_x || mouse_pointer_y() != r.pointer_y))
            return true;
        return std::memcmp(core::shown_pixels(), r.pixels.data(), vga_memory_bytes) != 0 ||
               std::memcmp(core::shown_dac(), r.dac.data(), 768) != 0;
    }
    return core::blink_phase() != r.blink || console_columns() != r.columns ||
           console_column() != r.cursor_column || console_row() != r.cursor_row ||
           console_cursor_shape() != r.cursor ||
           !same_cells(console_cells(), r.cells, size_t(console_columns()) * text_rows);
}

void remember_source() {
    Source& s = rendered_from;
    s.mode = core::current_mode();
    if (s.mode == mode_vga_256) {
        s.display_on = core::shown_display_on();
        s.pointer = mouse_pointer_visible();
        s.pointer_x = mouse_pointer_x();
        s.pointer_y = mouse_pointer_y();
        s.pixels.assign(core::shown_pixels(), core::shown_pixels() + vga_memory_bytes);
        s.dac.assign(core::shown_dac(), core::shown_dac() + 768);
    } else {
        s.blink = core::blink_phase();
        s.columns = console_columns();
        s.cursor_column = console_column();
        s.cursor_row = console_row();
        s.cursor = console_cursor_shape();
        s.cells.assign(console_cells(), console_cells() + size_t(s.columns) * text_rows);
    }
    rendered_once = true;
}

bool is_picture(const core::Picture& p) {
    if (core::current_mode() != mode_vga_256) return false;
    for (uint32_t v : p.rgb)
        if (v) return true;
    return false;
}

// Something new to show: the page draws it at its next animation frame.
void ask_for_frame() {
    if (frame_asked || !showing_changed()) return;
    frame_asked = true;
    page_frame_due();
}

} // namespace

void game_sleeps(bool frame_wait) {
    if (!frame_wait || core::current_mode() != mode_vga_256) return;
    uint64_t period = core::retrace_index_at(machine_clock().machine());
    if (period == latched_in_period) return;
    if (std::memcmp(core::shown_pixels(), vga_memory(), vga_memory_bytes) == 0 &&
        std::memcmp(core::shown_dac(), vga_dac(), 768) == 0 &&
        core::shown_display_on() == vga_display_on())
        return;
    core::latch_shown_frame();
    latched_in_period = period;
    ask_for_frame();
}

void picture_latched() {
    latched_in_period = core::retrace_index_at(machine_clock().machine());
    ask_for_frame();
}

void screen_may_have_changed() {
    ask_for_frame();
}

} // namespace machine::web

extern "C" {

// At each animation frame: the picture to show, as RGBA bytes, when it differs from the
// last one returned; null when the canvas is up to date. With `again` (the tests' look at
// the screen), the picture shown now, whether new or not, leaving the page's own drawing
// as it was.
EMSCRIPTEN_KEEPALIVE const uint8_t* snarl_frame(int again) {
    using namespace machine::web;
    if (!again) {
        frame_asked = false;
        if (!showing_changed()) return nullptr;
        remember_source();
    }
    machine::core::render(picture, machine::core::blink_phase());
    rgba.resize(picture.rgb.size() * 4);
    uint8_t* out = rgba.data();
    for (uint32_t v : picture.rgb) {
        *out++ = uint8_t(v >> 16);
        *out++ = uint8_t(v >> 8);
        *out++ = uint8_t(v);
        *out++ = 0xFF;
    }
    if (!again) {
        showing_picture = is_picture(picture);
        std::vector<Band> bands = dirty_bands(drawn_rgb, picture.rgb, picture.width, picture.height);
        changed.assign(1, int(bands.size()));
        for (const Band& b : bands)
            changed.insert(changed.end(), {b.x0, b.y0, b.x1, b.y1});
        drawn_rgb = picture.rgb;
    }
    return rgba.data();
}

// What changed in the frame snarl_frame last returned (not for a look again): a count,
// then x0, y0, x1, y1 of each band of rows that changed (machine/web/dirty_bands.h).
EMSCRIPTEN_KEEPALIVE const int* snarl_frame_changes() {
    return machine::web::changed.data();
}

EMSCRIPTEN_KEEPALIVE int snarl_frame_width() {
    return machine::web::picture.width;
}
EMSCRIPTEN_KEEPALIVE int snarl_frame_height() {
    return machine::web::picture.height;
}
// The `integer` look's whole multiples for a frame onto the canvas (picture.js), as the
// window has them: across in the high 16 bits, down in the low.
// 0 when not even one fits.
EMSCRIPTEN_KEEPALIVE int snarl_whole_multiples(int out_width, int out_height, int frame_width,
                                               int frame_height) {
    auto m = machine::front::whole_multiples(frame_width, frame_height, out_width, out_height);
    return (m.x << 16) | (m.y & 0xFFFF);
}

// Whether the frame returned is a picture in mode 0x13 (not a blank screen): the first
// one is the title.
EMSCRIPTEN_KEEPALIVE int snarl_frame_is_picture() {
    return machine::web::showing_picture ? 1 : 0;
}

// The characters of the text screen, one line per row (UTF-8), as the headless runner's
// `text` gives them: for the tests.
EMSCRIPTEN_KEEPALIVE const char* snarl_text() {
    static std::string text;
    text = machine::core::text_dump();
    return text.c_str();
}

} // extern "C"
