// The mushroom cells: a red-capped mushroom worn away from the stem up as it is shot, the
// hardened mushroom, and their player-zone versions on the zone's brown ground.
#include "game/playfield_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::paint;
using pixel_art::recolour;

// Cap from its dark rim (a) to its lit crown (e, h); stem from shade (1) to light (6).
// These colours change hue with every level.
constexpr Ink mushroom_key[] = {{'a', 9},  {'b', 10}, {'c', 11}, {'d', 12}, {'e', 13}, {'h', 29},
                                {'1', 89}, {'2', 90}, {'3', 91}, {'4', 92}, {'5', 93}, {'6', 94}};

// Each hit takes the lowest part of what is left.
constexpr auto whole = paint<8, 8>({"..cddc..", //
                                    ".cdhhed.", //
                                    "bdhheedb", //
                                    "acddddca", //
                                    ".ab65ba.", //
                                    "..6543..", //
                                    "..6542..", //
                                    ".465431."},
                                   mushroom_key);
constexpr auto three_hits = paint<8, 8>({"..cddc..", //
                                         ".cdhhed.", //
                                         "bdhheedb", //
                                         "acddddca", //
                                         ".ab65ba.", //
                                         "..6543..", //
                                         "..654...", //
                                         "........"},
                                        mushroom_key);
constexpr auto two_hits = paint<8, 8>({"..cddc..", //
                                       ".cdhhed.", //
                                       "bdhheedb", //
                                       "acddddca", //
                                       ".ab65ba.", //
                                       "...54...", //
                                       "........", //
                                       "........"},
                                      mushroom_key);
constexpr auto one_hit = paint<8, 8>({"..cddc..", //
                                      ".cdhhed.", //
                                      "bdhheedb", //
                                      "...dd...", //
                                      "........", //
                                      "........", //
                                      "........", //
                                      "........"},
                                     mushroom_key);

// Hardened: a flat cap (1..6 dark to light, i..l its sheen) over a thin pale stem (s..w).
constexpr Ink hardened_key[] = {{'1', 39},  {'2', 40},  {'3', 41},  {'4', 42},  {'5', 43},
                                {'6', 44},  {'i', 153}, {'j', 154}, {'k', 155}, {'l', 157},
                                {'s', 186}, {'t', 187}, {'u', 188}, {'v', 189}, {'w', 190}};
constexpr auto hardened = paint<8, 8>({".345543.", //
                                       "35jkll53", //
                                       "456ii654", //
                                       "12344321", //
                                       "...wu...", //
                                       "...vt...", //
                                       "...vs...", //
                                       "..wvts.."},
                                      hardened_key);

// The player zone's ground, which keeps its colour on every level.
constexpr uint8_t zone_ground = 255;

} // namespace

const uint8_t field_bitmaps[5][64] = {PIXEL_ART_64(one_hit), PIXEL_ART_64(two_hits),
                                      PIXEL_ART_64(three_hits), PIXEL_ART_64(whole),
                                      PIXEL_ART_64(hardened)};

namespace {
constexpr auto zone_one_hit = recolour(one_hit, 0, zone_ground);
constexpr auto zone_two_hits = recolour(two_hits, 0, zone_ground);
constexpr auto zone_three_hits = recolour(three_hits, 0, zone_ground);
constexpr auto zone_whole = recolour(whole, 0, zone_ground);
constexpr auto zone_hardened = recolour(hardened, 0, zone_ground);
constexpr auto zone_empty = paint<8, 8>({"########", "########", "########", "########", "########",
                                         "########", "########", "########"},
                                        {{'#', zone_ground}});
} // namespace

const uint8_t zone_bitmaps[5][64] = {PIXEL_ART_64(zone_one_hit), PIXEL_ART_64(zone_two_hits),
                                     PIXEL_ART_64(zone_three_hits), PIXEL_ART_64(zone_whole),
                                     PIXEL_ART_64(zone_hardened)};
const uint8_t zone_empty_bitmap[64] = PIXEL_ART_64(zone_empty);
