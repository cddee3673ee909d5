// The title's bottom band as the keys and the pad step along it: four buttons side by
// side, 80 pixels each (OPTIONS, PLAY, SCORES, QUIT from the left).
#pragma once
#include <algorithm>

namespace machine::front {

constexpr int title_buttons = 4;
constexpr int title_button_width = 80;
constexpr int title_band_top = 176;
constexpr int title_button_y = 188;
constexpr int title_play_button = 1;
constexpr int title_scores_button = 2;

inline int title_button_at(int x) {
    return std::clamp(x / title_button_width, 0, title_buttons - 1);
}
inline int title_button_centre(int button) {
    return button * title_button_width + title_button_width / 2;
}
// The pointer's place after a step left or right from (x, y): the next button's middle
// that way, staying at the first and the last (from off the band, the nearest middle
// that way).
inline int title_step(int x, int y, bool right) {
    int b = title_button_at(x);
    if (y >= title_band_top) {
        b += right ? 1 : -1;
    } else if (right ? title_button_centre(b) <= x : title_button_centre(b) >= x) {
        b += right ? 1 : -1;
    }
    return title_button_centre(std::clamp(b, 0, title_buttons - 1));
}

} // namespace machine::front
