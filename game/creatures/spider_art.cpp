// The spider seen from above: a green body with a dark saddle inside a rim of the legs'
// colour, four staring eyes and eight pale legs that step through three positions. The legs
// keep to the light end of their ramp, so the spider shows on every level and on the zone.
#include "game/creatures/spider_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::paint;

// The four corner pixels stay transparent: a diagonal step does not restore the old
// image's corner. Legs (l), body (g) with its markings (k) and rim (r), eyes white (w),
// blue (b), pale (e), pupils (p).
constexpr Ink spider_key[] = {{'l', 0xDC}, {'r', 0xD5}, {'g', 0x30}, {'k', 0x20},
                              {'w', 0x1F}, {'b', 0x53}, {'e', 0xDC}, {'p', 0xF5}};

constexpr auto stride_a = paint<16, 8>({".ll..........ll.", //
                                        "l..l..rggr..l..l", //
                                        "l...lrwbbwrl...l", //
                                        "..lllrpeeprlll..", //
                                        ".l....rkkr....l.", //
                                        "l.lllrkggkrlll.l", //
                                        ".l...rgkkgr...l.", //
                                        ".l....rggr....l."},
                                       spider_key);
constexpr auto stride_b = paint<16, 8>({"................", //
                                        ".ll...rggr...ll.", //
                                        "l..llrwbbwrll..l", //
                                        "l...lrpeeprl...l", //
                                        "..ll..rkkr..ll..", //
                                        ".l..lrkggkrl..l.", //
                                        "l..l.rgkkgr.l..l", //
                                        "..l...rggr...l.."},
                                       spider_key);
constexpr auto stride_c = paint<16, 8>({".l............l.", //
                                        ".l....rggr....l.", //
                                        "..lllrwbbwrlll..", //
                                        ".l...rpeepr...l.", //
                                        "l.lll.rkkr.lll.l", //
                                        "....lrkggkrl....", //
                                        "..ll.rgkkgr.ll..", //
                                        ".l....rggr....l."},
                                       spider_key);

} // namespace

const uint8_t spider_images[3][128] = {PIXEL_ART_128(stride_a), PIXEL_ART_128(stride_b),
                                       PIXEL_ART_128(stride_c)};
