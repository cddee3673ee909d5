// The dragonfly from above: a long cyan body with big dark eyes at its head and two pairs of
// glassy wings, spread wide and then raised.
#include "game/creatures/dragonfly_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::paint;

// Body cyans (c, C, t), eyes (e), wing glass (w, W) and veins (v).
constexpr Ink dragonfly_key[] = {{'c', 0x8C}, {'C', 0x8F}, {'t', 0x92}, {'e', 0x48},
                                 {'w', 0xD8}, {'W', 0xDE}, {'v', 0xD2}};

constexpr auto wings_spread = paint<16, 8>({"......wWw.......", //
                                            ".....wWWw.wWw...", //
                                            "....vwWwwWWwv...", //
                                            "eeCCCcttcttcttt.", //
                                            "eeCCCcttcttcttt.", //
                                            "....vwWwwWWwv...", //
                                            ".....wWWw.wWw...", //
                                            "......wWw......."},
                                           dragonfly_key);
constexpr auto wings_raised = paint<16, 8>({"....wW...wW.....", //
                                            "....wWw..wWw....", //
                                            "....vwWw.vwWw...", //
                                            "eeCCCvtcvctcttt.", //
                                            "eeCCCvtcvctcttt.", //
                                            "....vwWw.vwWw...", //
                                            "....wWw..wWw....", //
                                            "....wW...wW....."},
                                           dragonfly_key);

} // namespace

const uint8_t dragonfly_images[2][128] = {PIXEL_ART_128(wings_spread), PIXEL_ART_128(wings_raised)};
