// The status line's digits: bold strokes seven pixels high with a blank column and row to
// keep neighbours apart when they are set side by side.
#include "game/digit_font.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::paint;

// Ten hand-drawn digits become, at compile time, a table of 64-byte glyphs holding only 0 and 15.
// show_score picks a glyph by character and copies every byte to the screen, zeros included, so a
// new digit covers the one beneath without any erasing. Only '#' needs a key entry, because paint
// turns '.' into 0 itself.
constexpr Ink stroke[] = {{'#', 15}};

constexpr auto zero = paint<8, 8>({".#####..", "##...##.", "##..###.", "##.#.##.", "###..##.",
                                   "##...##.", ".#####..", "........"},
                                  stroke);
// The strokes are narrower, yet the glyph keeps all 8 columns, since show_score advances 8 pixels
// per character.
constexpr auto one = paint<8, 8>({"...##...", "..###...", ".####...", "...##...", "...##...",
                                  "...##...", ".######.", "........"},
                                 stroke);
constexpr auto two = paint<8, 8>({".#####..", "##...##.", ".....##.", "..####..", ".##.....",
                                  "##......", "#######.", "........"},
                                 stroke);
constexpr auto three = paint<8, 8>({".#####..", "##...##.", ".....##.", "..####..", ".....##.",
                                    "##...##.", ".#####..", "........"},
                                   stroke);
constexpr auto four = paint<8, 8>({"....###.", "...####.", "..##.##.", ".##..##.", "#######.",
                                   ".....##.", ".....##.", "........"},
                                  stroke);
constexpr auto five = paint<8, 8>({"#######.", "##......", "######..", ".....##.", ".....##.",
                                   "##...##.", ".#####..", "........"},
                                  stroke);
constexpr auto six = paint<8, 8>({"..####..", ".##.....", "##......", "######..", "##...##.",
                                  "##...##.", ".#####..", "........"},
                                 stroke);
constexpr auto seven = paint<8, 8>({"#######.", "##...##.", "....##..", "...##...", "..##....",
                                    "..##....", "..##....", "........"},
                                   stroke);
constexpr auto eight = paint<8, 8>({".#####..", "##...##.", "##...##.", ".#####..", "##...##.",
                                    "##...##.", ".#####..", "........"},
                                   stroke);
// The six turned half a circle within its 7 x 7 strokes, but drawn separately, so a change to one
// does not reach the other. mirror(flip(six)) would differ: its blank column and row would land at
// the left and top.
constexpr auto nine = paint<8, 8>({".#####..", "##...##.", "##...##.", ".######.", ".....##.",
                                   "....##..", ".####...", "........"},
                                  stroke);

} // namespace

// The order matters: show_score indexes with the character minus '0', so '7' reads entry 7, whose
// pixel at row 2, column 4 is byte 2 * 8 + 4 = 20.
const uint8_t digit_font[10][64] = {PIXEL_ART_64(zero),  PIXEL_ART_64(one),   PIXEL_ART_64(two),
                                    PIXEL_ART_64(three), PIXEL_ART_64(four),  PIXEL_ART_64(five),
                                    PIXEL_ART_64(six),   PIXEL_ART_64(seven), PIXEL_ART_64(eight),
                                    PIXEL_ART_64(nine)};
