// The title screen's lettering: bold capitals 7 pixels wide and 9 high, drawn large for the
// game's name and at their own size on the menu buttons.
#pragma once
#include <string_view>

constexpr int title_glyph_width = 7;
constexpr int title_glyph_height = 9;

struct TitleGlyph {
    char letter;
    std::string_view rows[title_glyph_height]; // '#' is ink
};

// The glyph of `letter`, or nullptr for a letter the font does not have.
const TitleGlyph* find_title_glyph(char letter);
