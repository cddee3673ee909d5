// The mushroom grid, its redraw list, new fields and the two field scrolls.
#include "game/playfield.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/game_state.h"
#include "game/playfield_art.h"
#include "machine/testing.h"
#include "machine/video.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

constexpr uint8_t zone_colour = 255;

// The 64 pixels of cell (column, row) in an image.
std::vector<uint8_t> cell_pixels(const uint8_t* image, int column, int row) {
    std::vector<uint8_t> pixels;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            pixels.push_back(image[(row * 8 + r) * 320 + column * 8 + k]);
    return pixels;
}

// A field cell of value v: its bitmap with colour 0 left black.
std::vector<uint8_t> field_picture(uint8_t v) {
    if (v == 0) return std::vector<uint8_t>(64, 0);
    return std::vector<uint8_t>(field_bitmaps[v - 1], field_bitmaps[v - 1] + 64);
}

std::vector<uint8_t> zone_picture(uint8_t v) {
    const uint8_t* bitmap = v == 0 ? zone_empty_bitmap : zone_bitmaps[v - 1];
    return std::vector<uint8_t>(bitmap, bitmap + 64);
}

std::vector<uint8_t> style_picture(int row, uint8_t v) {
    return row < zone_top_row ? field_picture(v) : zone_picture(v);
}

class PlayfieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        set_video_mode(machine::mode_vga_256);
        std::memset(background_buffer, 0, frame_bytes);
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        redraw_count = 0;
        field_up_requests = 0;
        field_down_requests = 0;
        field_mushroom_count = 125;
    }

    // Puts a value into the grid and paints it, as a drained entry would.
    static void place(int column, int row, uint8_t value) {
        append_redraw(int16_t(column), int16_t(row), value);
        Playfield::draw_redraw_list();
    }

    // Paints the player zone empty, as a new field does.
    static void paint_zone() {
        for (int r = zone_top_row; r < grid_rows; ++r)
            for (int c = 0; c < grid_columns; ++c)
                append_redraw(int16_t(c), int16_t(r), 0);
        Playfield::draw_redraw_list();
    }

    static void expect_cell_shows(int column, int row, const std::vector<uint8_t>& picture) {
        EXPECT_EQ(cell_pixels(screen, column, row), picture) << "screen " << column << "," << row;
        EXPECT_EQ(cell_pixels(background_buffer, column, row), picture)
            << "background " << column << "," << row;
    }
};

TEST_F(PlayfieldTest, AppendingLeavesTheGridUntilTheDrainAndTheFirstEntryForACellDecides) {
    place(5, 3, 3);
    append_redraw(5, 3, 2);
    append_redraw(5, 3, 0);
    EXPECT_EQ(redraw_count, 2);
    EXPECT_EQ(redraw_list[1].column, 5);
    EXPECT_EQ(redraw_list[1].row, 3);
    EXPECT_EQ(redraw_list[1].value, 2);
    EXPECT_EQ(grid_cell(5, 3), 3) << "the grid changes only when the list is drawn";

    Playfield::draw_redraw_list();
    EXPECT_EQ(redraw_count, 0);
    EXPECT_EQ(grid_cell(5, 3), 2) << "drawn last first, so the earlier entry is applied last";
    expect_cell_shows(5, 3, field_picture(2));
}

TEST_F(PlayfieldTest, CellsAreDrawnOpaqueInTheStyleOfTheirBand) {
    struct Case {
        int row;
        uint8_t value;
    };
    const Case cases[] = {{10, 0}, {20, 0}, {17, 4}, {18, 4}, {1, 5}, {24, 5}, {12, 1}, {23, 3}};
    for (const Case& c : cases) {
        // Something already on the screen and in the background must be painted over.
        for (int r = 0; r < 8; ++r) {
            std::memset(screen + (c.row * 8 + r) * 320 + 64, 77, 8);
            std::memset(background_buffer + (c.row * 8 + r) * 320 + 64, 78, 8);
        }
        place(8, c.row, c.value);
        SCOPED_TRACE(testing::Message() << "row " << c.row << " value " << int(c.value));
        EXPECT_EQ(grid_cell(8, c.row), c.value);
        expect_cell_shows(8, c.row, style_picture(c.row, c.value));
    }
    // The two empty cases by their colours: black in the field, the zone's ground below.
    place(8, 10, 0);
    expect_cell_shows(8, 10, std::vector<uint8_t>(64, 0));
    place(8, 20, 0);
    expect_cell_shows(8, 20, std::vector<uint8_t>(64, zone_colour));
}

TEST_F(PlayfieldTest, AFullListIsDrawnAtOnceInsteadOfOverflowing) {
    const int capacity = redraw_slots - 1;
    for (int i = 0; i < capacity; ++i)
        append_redraw(int16_t(i % 40), int16_t(1 + i % 23), 4);
    EXPECT_EQ(redraw_count, capacity);
    EXPECT_EQ(grid_cell(0, 1), 0);

    append_redraw(7, 9, 1);
    EXPECT_EQ(redraw_count, 1) << "the full list was drawn before the new entry went in";
    EXPECT_EQ(redraw_list[1].column, 7);
    EXPECT_EQ(redraw_list[1].row, 9);
    EXPECT_EQ(redraw_list[1].value, 1);
    EXPECT_EQ(grid_cell(0, 1), 4);
    EXPECT_EQ(grid_cell(7, 9), 4) << "the new entry waits for the next drain";
    expect_cell_shows(0, 1, field_picture(4));

    Playfield::draw_redraw_list();
    EXPECT_EQ(grid_cell(7, 9), 1);
}

TEST_F(PlayfieldTest, EntriesOffTheGridAreDroppedByTheDrain) {
    std::vector<uint8_t> before_screen(screen, screen + frame_bytes);
    append_redraw(40, 3, 4);
    append_redraw(-1, 3, 4);
    append_redraw(3, 25, 4);
    append_redraw(3, -1, 4);
    append_redraw(3, 3, 6);
    Playfield::draw_redraw_list();
    EXPECT_EQ(redraw_count, 0);
    for (uint8_t cell : mushroom_grid)
        ASSERT_EQ(cell, 0);
    EXPECT_EQ(std::vector<uint8_t>(screen, screen + frame_bytes), before_screen);
}

TEST_F(PlayfieldTest, NewFieldPlacesItsMushroomsFromThreeDrawsEachTheEarliestWinning) {
    // The placements the generator gives from the same seed, the first for a cell kept.
    seed_random();
    uint8_t expected[grid_columns * grid_rows] = {};
    for (int i = 0; i < 125; ++i) {
        int column = random_below(40);
        int row = random_below(23) + 1;
        int value = random_below(4) + 1;
        uint8_t& cell = expected[column * grid_rows + row];
        if (cell == 0) cell = uint8_t(value);
    }
    std::memset(background_buffer, 99, frame_bytes);
    std::memset(mushroom_grid, 3, sizeof mushroom_grid);

    new_field();
    EXPECT_EQ(redraw_count, 0);
    int mushrooms = 0;
    for (int c = 0; c < grid_columns; ++c) {
        for (int r = 0; r < grid_rows; ++r) {
            ASSERT_EQ(grid_cell(c, r), expected[c * grid_rows + r]) << c << "," << r;
            if (grid_cell(c, r) != 0) ++mushrooms;
            if (r >= 1) expect_cell_shows(c, r, style_picture(r, grid_cell(c, r)));
        }
        EXPECT_EQ(grid_cell(c, 0), 0);
        EXPECT_EQ(grid_cell(c, 24), 0);
    }
    EXPECT_GT(mushrooms, 100);
    EXPECT_LE(mushrooms, 125);
    for (int i = 0; i < 8 * 320; ++i)
        ASSERT_EQ(background_buffer[i], 0) << "status line rows";
    EXPECT_EQ(player_zone_has_mushrooms(), 1);
}

// Entries still pending when a game ends (a segment shot in the frame of the Esc) belong
// to that game's field: the next game's new field starts from an empty list.
TEST_F(PlayfieldTest, NewFieldDropsTheEntriesTheLastGameLeftPending) {
    append_redraw(5, 24, 4);
    append_redraw(30, 0, 4);
    append_redraw(12, 20, 5);
    new_field();
    EXPECT_EQ(redraw_count, 0);
    for (int c = 0; c < grid_columns; ++c) {
        EXPECT_EQ(grid_cell(c, 24), 0) << "row 24 holds no mushroom, column " << c;
        EXPECT_EQ(grid_cell(c, 0), 0) << "nor row 0, column " << c;
        EXPECT_NE(grid_cell(c, 20), 5) << "nor a hardened one, column " << c;
    }
    expect_cell_shows(5, 24, zone_picture(0));
}

TEST_F(PlayfieldTest, ScrollUpKeepsRowTwentyFourAndCopiesItIntoRowTwentyThree) {
    paint_zone();
    place(3, 1, 4);                   // scrolled away
    place(3, 2, 2);                   // goes to row 1
    place(6, 18, 4);                  // comes up into the open field at row 17
    place(9, 24, 3);                  // stays in row 24 and appears in row 23 as well
    place(9, 23, 1);                  // replaced by row 24's cell
    std::memset(screen, 42, 8 * 320); // the status line must not be touched
    append_redraw(12, 5, 4);          // pending before the scroll: lands in the scrolled field
    field_up_requests = 2;

    scroll_field_up();
    EXPECT_EQ(field_up_requests, 1);
    EXPECT_EQ(redraw_count, 0);
    EXPECT_EQ(grid_cell(3, 1), 2);
    EXPECT_EQ(grid_cell(3, 2), 0);
    EXPECT_EQ(grid_cell(6, 17), 4);
    EXPECT_EQ(grid_cell(6, 18), 0);
    EXPECT_EQ(grid_cell(9, 24), 3);
    EXPECT_EQ(grid_cell(9, 23), 3);
    EXPECT_EQ(grid_cell(12, 5), 4);
    for (int c = 0; c < grid_columns; ++c)
        for (int r = 1; r < grid_rows; ++r)
            expect_cell_shows(c, r, style_picture(r, grid_cell(c, r)));
    for (int i = 0; i < 8 * 320; ++i)
        ASSERT_EQ(screen[i], 42);
}

TEST_F(PlayfieldTest, ScrollDownLosesRowTwentyThreeAndOpensARowOfEmptyOrWholeMushrooms) {
    paint_zone();
    place(4, 1, 3);  // goes to row 2
    place(4, 17, 2); // goes down into the player zone
    place(5, 23, 4); // lost
    place(5, 24, 1); // stays
    std::memset(screen, 42, 8 * 320);
    field_down_requests = 1;

    scroll_field_down();
    EXPECT_EQ(field_down_requests, 0);
    EXPECT_EQ(redraw_count, 0);
    EXPECT_EQ(grid_cell(4, 2), 3);
    EXPECT_EQ(grid_cell(4, 18), 2);
    EXPECT_EQ(grid_cell(4, 17), 0);
    EXPECT_EQ(grid_cell(5, 23), 0);
    EXPECT_EQ(grid_cell(5, 24), 1);
    for (int c = 0; c < grid_columns; ++c) {
        uint8_t top = grid_cell(c, 1);
        EXPECT_TRUE(top == 0 || top == 4) << "column " << c;
        for (int r = 1; r < grid_rows; ++r)
            expect_cell_shows(c, r, style_picture(r, grid_cell(c, r)));
    }
    for (int i = 0; i < 8 * 320; ++i)
        ASSERT_EQ(screen[i], 42);
}

// The new top row: a whole mushroom where the cell's draw of random_below(100) is above
// 90, nine chances in a hundred, one draw per column from the left.
TEST_F(PlayfieldTest, ScrollDownOpensAWholeMushroomWhereTheDrawIsAboveNinety) {
    int whole = 0;
    for (uint16_t seed : {1, 77, 4242}) {
        SCOPED_TRACE(seed);
        random_seed(seed);
        uint8_t expected[grid_columns];
        for (int c = 0; c < grid_columns; ++c)
            expected[c] = random_below(100) > 90 ? 4 : 0;
        random_seed(seed);
        field_down_requests = 1;
        scroll_field_down();
        for (int c = 0; c < grid_columns; ++c) {
            EXPECT_EQ(grid_cell(c, 1), expected[c]) << "column " << c;
            whole += expected[c] != 0;
        }
    }
    EXPECT_GT(whole, 0) << "the seeds open some mushrooms";
    // A draw of exactly 90 opens none, 91 does: the bound itself, from seeds that draw it.
    struct Edge {
        int draw;
        uint8_t top;
    };
    for (Edge e : {Edge{90, 0}, Edge{91, 4}}) {
        SCOPED_TRACE(e.draw);
        uint16_t seed = 0;
        for (;; ++seed) {
            random_seed(seed);
            if (random_below(100) == e.draw) break;
        }
        random_seed(seed);
        field_down_requests = 1;
        scroll_field_down();
        EXPECT_EQ(grid_cell(0, 1), e.top);
    }
}

TEST_F(PlayfieldTest, ShowBackgroundCopiesEverythingBelowTheStatusLine) {
    for (uint32_t i = 0; i < frame_bytes; ++i)
        background_buffer[i] = uint8_t(i * 7);
    std::memset(screen, 5, frame_bytes);
    show_background();
    for (uint32_t i = 0; i < 8 * 320; ++i)
        ASSERT_EQ(screen[i], 5);
    for (uint32_t i = 8 * 320; i < frame_bytes; ++i)
        ASSERT_EQ(screen[i], background_buffer[i]);
}

TEST_F(PlayfieldTest, PlayerZoneIsClearOnceItsLastMushroomIsDrained) {
    paint_zone();
    EXPECT_EQ(player_zone_has_mushrooms(), 0);
    place(2, 17, 4);
    EXPECT_EQ(player_zone_has_mushrooms(), 0) << "row 17 lies outside the zone";
    place(39, 24, 1);
    EXPECT_EQ(player_zone_has_mushrooms(), 1);
    append_redraw(39, 24, 0);
    EXPECT_EQ(player_zone_has_mushrooms(), 1);
    Playfield::draw_redraw_list();
    EXPECT_EQ(player_zone_has_mushrooms(), 0);
}

} // namespace
