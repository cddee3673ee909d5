// The desktop icon: the chain winding through the mushrooms on a night-blue tile, drawn from
// the game's own bitmaps at whole multiples of their size, with fewer things at the smaller
// sizes so that each size reads at a glance.
#pragma once
#include <cstdint>
#include <vector>

// The sizes of the icon theme's fixed-size folders, smallest first.
extern const int icon_sizes[8];
// The sizes the page's manifest names besides (an installed web app asks for these).
extern const int page_icon_sizes[2];
// The size the window carries as its own icon.
constexpr int window_icon_size = 64;

// `size` x `size` pixels of 8-bit red, green, blue and alpha, row by row from the top
// (straight alpha). Throws std::invalid_argument for a size not in icon_sizes or
// page_icon_sizes.
std::vector<uint8_t> draw_icon(int size);
// The icon for a system that cuts its own shape (a circle, a rounded square) out of it:
// opaque to every edge, the scene inside the middle four fifths. From 100 pixels up.
std::vector<uint8_t> draw_maskable_icon(int size);
