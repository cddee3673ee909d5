// Draws the title picture: a night sky over a mushroom field, the game's name in large
// flame-coloured capitals, a chain winding across with a spider, a bee and a mosquito about,
// the shooter, and the menu's four buttons in the bottom band. The creatures and mushrooms are the
// game's own bitmaps scaled up, their game colours matched to the nearest title colours.
#include "tools/title_picture.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/creatures/bee_art.h"
#include "game/creatures/mosquito_art.h"
#include "game/creatures/segment_art.h"
#include "game/creatures/spider_art.h"
#include "game/player_art.h"
#include "game/playfield_art.h"
#include "tools/palettes.h"
#include "tools/title_font.h"

namespace {

// Title palette entries the picture paints with.
constexpr uint8_t black = 0;
constexpr uint8_t night_blue = 64; // 64..79 run from black to blue
constexpr uint8_t flame_top = 96;  // 96..111 run from yellow to red
constexpr uint8_t dark_red = 4;    // the letters' rim
constexpr uint8_t white = 207;     // top of the grey ramp 192..207
constexpr uint8_t pale_yellow = 208;
constexpr uint8_t dark_green = 34;  // 32..47 run from black to green
constexpr uint8_t zone_brown = 255; // the player zone's ground in play
constexpr uint8_t button_light = 88;
constexpr uint8_t button_dark = 67;

constexpr int horizon = 126; // first row of the field

// The menu band: four zones of 80 columns in rows 176..199. A click counts only strictly
// inside a zone, so each button is drawn well within its zone.
constexpr int band_top = 176;
struct Button {
    std::string_view label;
    int zone_left;
};
constexpr Button buttons[] = {{"OPTIONS", 0}, {"PLAY", 80}, {"SCORES", 160}, {"QUIT", 240}};
constexpr int button_inset = 3; // columns between a zone's edge and its button's frame
constexpr int button_top = 178;
constexpr int button_bottom = 197;

class Canvas {
  public:
    Canvas() : pixels_(picture_pixels, black) {}

    void put(int x, int y, uint8_t colour) {
        if (x >= 0 && x < picture_width && y >= 0 && y < picture_height)
            pixels_[static_cast<size_t>(y * picture_width + x)] = colour;
    }
    // Inclusive corners.
    void fill(int x0, int y0, int x1, int y1, uint8_t colour) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                put(x, y, colour);
    }
    std::vector<uint8_t> take() { return std::move(pixels_); }

  private:
    std::vector<uint8_t> pixels_;
};

// For each game palette entry, the title palette entry that looks closest (the escape value
// is left out so that sprite colours never need escape items).
std::array<uint8_t, 256> game_to_title_colours() {
    const PaletteColours game = game_colours();
    const PaletteColours title = title_colours();
    std::array<uint8_t, 256> map{};
    for (int g = 0; g < 256; ++g) {
        int best = 0;
        int best_distance = 1 << 30;
        for (int t = 0; t < 256; ++t) {
            if (t == picture_escape_byte) continue;
            const int dr = game[g].red - title[t].red;
            const int dg = game[g].green - title[t].green;
            const int db = game[g].blue - title[t].blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best_distance) {
                best_distance = distance;
                best = t;
            }
        }
        map[g] = static_cast<uint8_t>(best);
    }
    return map;
}

// A game bitmap (0 transparent) at `scale` times its size.
void draw_sprite(Canvas& canvas, const uint8_t* bitmap, int width, int height, int x, int y,
                 int scale, const std::array<uint8_t, 256>& colours) {
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const uint8_t pixel = bitmap[r * width + c];
            if (pixel != 0)
                canvas.fill(x + c * scale, y + r * scale, x + c * scale + scale - 1,
                            y + r * scale + scale - 1, colours[pixel]);
        }
}

// A fixed scatter of stars; the same picture every time.
void draw_sky(Canvas& canvas) {
    for (int y = 0; y < horizon; ++y)
        canvas.fill(0, y, picture_width - 1, y, static_cast<uint8_t>(night_blue + y * 9 / horizon));
    uint32_t seed = 0x2F6Bu;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int n = 0; n < 70; ++n) {
        const int x = static_cast<int>(next(picture_width));
        const int y = static_cast<int>(next(horizon - 20));
        canvas.put(x, y, static_cast<uint8_t>(white - next(8)));
    }
}

void draw_field(Canvas& canvas) {
    canvas.fill(0, horizon, picture_width - 1, horizon, static_cast<uint8_t>(dark_green + 3));
    canvas.fill(0, horizon + 1, picture_width - 1, horizon + 1,
                static_cast<uint8_t>(dark_green + 1));
    canvas.fill(0, horizon + 2, picture_width - 1, band_top - 1, black);
}

// The game's name: each font pixel a 4 x 4 block, filled from yellow at the top to red at the
// bottom, lit along its upper edges, with a dark rim and a drop shadow.
void draw_name(Canvas& canvas, std::string_view name, int top) {
    constexpr int scale = 4;
    constexpr int gap = 4;
    const int letter_width = title_glyph_width * scale;
    const int height = title_glyph_height * scale;
    const int width = static_cast<int>(name.size()) * (letter_width + gap) - gap;
    const int left = (picture_width - width) / 2;

    std::vector<bool> ink(picture_pixels, false);
    auto inked = [&ink](int x, int y) {
        return x >= 0 && x < picture_width && y >= 0 && y < picture_height &&
               ink[static_cast<size_t>(y * picture_width + x)];
    };
    for (size_t i = 0; i < name.size(); ++i) {
        const TitleGlyph* glyph = find_title_glyph(name[i]);
        if (glyph == nullptr)
            throw std::runtime_error(std::string("no title glyph for ") + name[i]);
        const int x0 = left + static_cast<int>(i) * (letter_width + gap);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < letter_width; ++c)
                if (glyph->rows[r / scale][static_cast<size_t>(c / scale)] == '#')
                    ink[static_cast<size_t>((top + r) * picture_width + x0 + c)] = true;
    }
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x)
            if (inked(x, y)) {
                canvas.put(x + 3, y + 3, black);
            }
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            if (inked(x, y)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    near = near || inked(x + dx, y + dy);
            if (near) canvas.put(x, y, dark_red);
        }
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            if (!inked(x, y)) continue;
            const int step = (y - top) * 16 / height;
            uint8_t colour = static_cast<uint8_t>(flame_top + step);
            if (!inked(x, y - 1)) colour = pale_yellow;
            canvas.put(x, y, colour);
        }
}

// Letters of the title font at their own size, with a one-pixel shadow.
void draw_label(Canvas& canvas, std::string_view text, int centre_x, int top, uint8_t colour,
                uint8_t shadow) {
    const int width = static_cast<int>(text.size()) * (title_glyph_width + 1) - 1;
    const int left = centre_x - width / 2;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < text.size(); ++i) {
            const TitleGlyph* glyph = find_title_glyph(text[i]);
            if (glyph == nullptr)
                throw std::runtime_error(std::string("no title glyph for ") + text[i]);
            const int x0 = left + static_cast<int>(i) * (title_glyph_width + 1);
            for (int r = 0; r < title_glyph_height; ++r)
                for (int c = 0; c < title_glyph_width; ++c)
                    if (glyph->rows[r][static_cast<size_t>(c)] == '#') {
                        if (pass == 0)
                            canvas.put(x0 + c + 1, top + r + 1, shadow);
                        else
                            canvas.put(x0 + c, top + r, colour);
                    }
        }
}

void draw_buttons(Canvas& canvas) {
    canvas.fill(0, band_top, picture_width - 1, picture_height - 1, zone_brown);
    for (const Button& button : buttons) {
        const int x0 = button.zone_left + button_inset;
        const int x1 = button.zone_left + 79 - button_inset;
        canvas.fill(x0, button_top, x1, button_bottom, white);
        for (int y = button_top + 1; y < button_bottom; ++y)
            canvas.fill(x0 + 1, y, x1 - 1, y,
                        static_cast<uint8_t>(night_blue + 13 - (y - button_top) / 3));
        canvas.fill(x0 + 1, button_top + 1, x1 - 1, button_top + 1, button_light);
        canvas.fill(x0 + 1, button_top + 1, x0 + 1, button_bottom - 1, button_light);
        canvas.fill(x0 + 2, button_bottom - 1, x1 - 1, button_bottom - 1, button_dark);
        canvas.fill(x1 - 1, button_top + 2, x1 - 1, button_bottom - 1, button_dark);
        const int label_top = (button_top + button_bottom + 1 - title_glyph_height) / 2;
        draw_label(canvas, button.label, button.zone_left + 40, label_top, pale_yellow, black);
    }
}

void draw_creatures(Canvas& canvas) {
    const std::array<uint8_t, 256> colours = game_to_title_colours();
    constexpr int bead = 24; // a segment at three times its size

    // The chain comes in from the left, turns down at the right and heads back.
    constexpr int upper = 60;
    for (int x = 16; x <= 280; x += bead)
        draw_sprite(canvas, segment_right_image, 8, 8, x, upper, 3, colours);
    draw_sprite(canvas, segment_down_image_a, 8, 8, 280, upper + bead, 3, colours);
    for (int x = 280; x >= 184; x -= bead)
        draw_sprite(canvas, segment_left_image, 8, 8, x, upper + 2 * bead, 3, colours);

    draw_sprite(canvas, spider_images[0], 16, 8, 36, 140, 3, colours);
    draw_sprite(canvas, bee_images[0], 8, 8, 52, 94, 3, colours);
    draw_sprite(canvas, mosquito_left_image, 8, 8, 120, 92, 3, colours);
    draw_sprite(canvas, player_loaded_image, 8, 8, 148, 148, 3, colours);

    struct Mushroom {
        int x, y, scale;
        int bitmap;
    };
    constexpr Mushroom mushrooms[] = {{116, 142, 3, 3}, {186, 152, 3, 3}, {222, 138, 3, 4},
                                      {270, 148, 3, 3}, {8, 132, 2, 2},   {96, 160, 2, 3},
                                      {214, 162, 2, 1}, {300, 132, 2, 3}, {150, 132, 2, 0}};
    for (const Mushroom& m : mushrooms)
        draw_sprite(canvas, field_bitmaps[m.bitmap], 8, 8, m.x, m.y, m.scale, colours);
}

// One item of the picture file: a literal pixel, or an escape item of `count` pixels.
struct Item {
    uint8_t value;
    bool escaped;
    int count;
};

size_t item_bytes(const Item& item) {
    return item.escaped ? 3 : 1;
}

} // namespace

std::vector<uint8_t> draw_title_picture() {
    Canvas canvas;
    draw_sky(canvas);
    draw_field(canvas);
    draw_creatures(canvas);
    draw_name(canvas, "SNARLWYRM", 12);
    draw_buttons(canvas);
    return canvas.take();
}

std::vector<uint8_t> encode_picture(const std::vector<uint8_t>& pixels, size_t file_size) {
    // Runs of up to three pixels are cheaper as literals, except the escape value itself,
    // which can only be written as a run.
    std::vector<Item> items;
    for (size_t i = 0; i < pixels.size();) {
        const uint8_t value = pixels[i];
        size_t run = 1;
        while (i + run < pixels.size() && pixels[i + run] == value && run < 255)
            ++run;
        if (run <= 3 && value != picture_escape_byte)
            for (size_t k = 0; k < run; ++k)
                items.push_back({value, false, 1});
        else
            items.push_back({value, true, static_cast<int>(run)});
        i += run;
    }
    size_t size = 0;
    for (const Item& item : items)
        size += item_bytes(item);
    if (size > file_size)
        throw std::runtime_error("the title picture needs " + std::to_string(size) +
                                 " bytes, more than " + std::to_string(file_size));

    // Pad to the exact length without changing a pixel: taking one pixel off a run as a
    // literal adds one byte, cutting a run in two adds three. The longest runs give first.
    size_t missing = file_size - size;
    auto longest_run = [&items]() {
        size_t best = items.size();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].escaped && items[i].count >= 2 && items[i].value != picture_escape_byte &&
                (best == items.size() || items[i].count > items[best].count))
                best = i;
        return best;
    };
    while (missing % 3 != 0) {
        const size_t at = longest_run();
        if (at == items.size())
            throw std::runtime_error("no run left to pad the title picture with");
        items[at].count -= 1;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                     Item{items[at].value, false, 1});
        missing -= 1;
    }
    while (missing > 0) {
        const size_t at = longest_run();
        if (at == items.size()) {
            // An escape item of length 0 writes nothing: the last resort.
            items.push_back({black, true, 0});
        } else {
            const int first = items[at].count / 2;
            const Item second{items[at].value, true, items[at].count - first};
            items[at].count = first;
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at) + 1, second);
        }
        missing -= 3;
    }

    std::vector<uint8_t> bytes;
    bytes.reserve(file_size);
    for (const Item& item : items) {
        if (item.escaped) {
            bytes.push_back(picture_escape_byte);
            bytes.push_back(item.value);
            bytes.push_back(static_cast<uint8_t>(item.count));
        } else {
            bytes.push_back(item.value);
        }
    }
    return bytes;
}

DecodedPicture decode_picture_items(const std::vector<uint8_t>& bytes, size_t capacity) {
    DecodedPicture out{{}, 0};
    auto write = [&out, capacity](uint8_t value) {
        if (out.pixels.size() < capacity) out.pixels.push_back(value);
        ++out.pixels_asked;
    };
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] == picture_escape_byte) {
            // An item cut short by the end of the file writes nothing.
            if (i + 2 >= bytes.size()) break;
            for (int n = 0; n < bytes[i + 2]; ++n)
                write(bytes[i + 1]);
            i += 3;
        } else {
            write(bytes[i]);
            i += 1;
        }
    }
    return out;
}
