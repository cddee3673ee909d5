// The table of the twenty best games on the 40-column text screen, and the entry of a
// new name and date after a qualifying game.
#include "records/high_scores.h"

#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/waiting.h"
#include "platform/console_text.h"
#include "platform/video.h"
#include "records/data_file.h"

namespace {

// Standard text colours.
constexpr uint8_t blue = 1, cyan = 3, red = 4, magenta = 5, brown = 6, light_grey = 7, white = 15;
constexpr uint8_t blinking_red = red + 128;

constexpr int first_row = 4; // entry i is on row i + 4
constexpr int name_column = 5;
constexpr int date_column = 32;
constexpr int name_length = 3;
constexpr int date_length = 8;

// The entry being made (its place in the table), told to the machine as it changes.
int entry_place = -1;
void mark_entry() {
    if (entry_place < 0) return;
    machine::mark_entry(high_scores.scores[entry_place], high_scores.levels[entry_place],
                        high_scores.names[entry_place], high_scores.dates[entry_place]);
}
// From the entry's making to the end of its save, however that ends.
struct EntryMarked {
    explicit EntryMarked(int place) {
        entry_place = place;
        mark_entry();
    }
    ~EntryMarked() {
        entry_place = -1;
        machine::entry_saved();
    }
    EntryMarked(const EntryMarked&) = delete;
    EntryMarked& operator=(const EntryMarked&) = delete;
};

void draw_table_screen() {
    set_video_mode(1);
    machine::console_text_background(brown);
    machine::console_cursor(machine::CursorShape::hidden);
    machine::console_clear_screen();
    draw_high_score_headings();
    machine::console_text_colour(blue);
    machine::console_text_background(cyan);
    for (int i = 0; i < high_score_entries; ++i)
        draw_high_score_row(i);
}

void wait_for_esc() {
    machine::console_goto(5, 25);
    console_printf("Press [Esc] key to Exit.");
    while (machine::keyboard_read() != machine::key_esc) {
    }
}

// Overtypes the characters of a slot at the cursor; the position wraps to the first
// character after the last. Enter or Esc ends the field and keeps what is there.
void edit_field(char* slot, int length, int column, int row) {
    machine::console_text_colour(blinking_red);
    machine::console_goto(column, row);
    console_printf("%*s", length, slot);
    machine::console_goto(column, row);
    machine::console_cursor(machine::CursorShape::normal);
    int pos = 0;
    for (;;) {
        int c = read_entry_key();
        if (c == machine::key_enter || c == machine::key_esc) break;
        console_printf("%c", c);
        slot[pos] = char(c);
        mark_entry();
        pos = (pos + 1) % length;
        machine::console_goto(column + pos, row);
    }
    machine::console_cursor(machine::CursorShape::hidden);
}

// Another game saved entries while this one ran: the table as it is now, with the new
// entry where it went (if it is still among the twenty).
void show_merged_table(int place) {
    machine::console_text_colour(blue);
    machine::console_text_background(cyan);
    for (int i = 0; i < high_score_entries; ++i) {
        if (i == place) continue;
        draw_high_score_row(i);
    }
    if (place >= 0 && place < high_score_entries) {
        machine::console_text_colour(red);
        draw_high_score_row(place);
    }
    machine::console_text_background(red);
    machine::console_text_colour(white);
}

// The save did not reach the disk (the terminal has what failed, in the system's words):
// the entry is in the table shown, not on disk.
void show_not_saved() {
    machine::console_goto(5, 24);
    console_printf("The table could not be saved.");
}

} // namespace

void draw_high_score_headings() {
    machine::console_text_background(magenta);
    machine::console_text_colour(white);
    machine::console_goto(1, 1);
    machine::console_clear_to_end_of_row();
    machine::console_goto(9, 1);
    console_printf("H I G H   S C O R E S");
    machine::console_text_colour(blue);
    machine::console_text_background(light_grey);
    machine::console_goto(5, 3);
    console_printf("Player");
    machine::console_goto(13, 3);
    console_printf("Score");
    machine::console_goto(25, 3);
    console_printf("Level");
    machine::console_goto(32, 3);
    console_printf("Date");
}

void draw_high_score_row(int i) {
    int row = first_row + i;
    machine::console_goto(1, row);
    console_printf("%2i.", i + 1);
    machine::console_goto(name_column, row);
    console_printf("%3s", high_scores.names[i]);
    machine::console_goto(13, row);
    console_printf("%10lu", static_cast<unsigned long>(high_scores.scores[i]));
    machine::console_goto(25, row);
    console_printf("%3i", high_scores.levels[i]);
    machine::console_goto(date_column, row);
    console_printf("%8s", high_scores.dates[i]);
}

void show_high_scores() {
    draw_table_screen();
    machine::console_text_colour(white);
    wait_for_esc();
}

int find_high_score_place() {
    return open_high_score_place(high_scores, score);
}

int open_high_score_place(HighScoreTable& table, uint32_t points) {
    int place = 0;
    while (place < high_score_entries && table.scores[place] >= points)
        ++place;
    if (place == high_score_entries) return place;
    // Open the gap; the last entry drops out. Moved names and dates are padded on the
    // left to the full width of their slots.
    for (int k = high_score_entries - 1; k > place; --k) {
        table.scores[k] = table.scores[k - 1];
        std::snprintf(table.names[k], sizeof table.names[k], "%3s", table.names[k - 1]);
        table.levels[k] = table.levels[k - 1];
        std::snprintf(table.dates[k], sizeof table.dates[k], "%8s", table.dates[k - 1]);
    }
    return place;
}

void enter_high_score(int place) {
    if (place < 0 || place >= high_score_entries) return;
    // Entry `place` still shows the entry moved below it until its row is drawn again.
    draw_table_screen();

    machine::DosDate today = machine::dos_get_date();
    char date[16];
    std::snprintf(date, sizeof date, "%2i/%2i/%2i", int(today.month), int(today.day),
                  int(today.year % 100));
    std::memcpy(high_scores.dates[place], date, date_length);
    high_scores.dates[place][date_length] = 0;
    high_scores.scores[place] = score;
    high_scores.levels[place] = level;
    std::memcpy(high_scores.names[place], "   ", name_length + 1);
    EntryMarked marked(place);

    machine::console_text_colour(red);
    machine::console_text_background(light_grey);
    draw_high_score_row(place);
    try {
        edit_name_field(place);
        edit_date_field(place);
    } catch (const machine::WindowClosed&) {
        // The window went away while a name was typed: keep what was typed so far.
        save_high_score_entry(place);
        throw;
    }
    machine::console_text_colour(red);
    machine::console_text_background(cyan);
    draw_high_score_row(place);

    machine::console_text_background(red);
    machine::console_text_colour(white);
    HighScoreTable shown = high_scores;
    int saved_at = save_high_score_entry(place);
    machine::entry_saved();
    if (std::memcmp(&shown, &high_scores, sizeof shown) != 0) show_merged_table(saved_at);
    if (saved_at < 0) show_not_saved();
    wait_for_esc();
}

void edit_name_field(int place) {
    machine::WaitingFor wait(machine::Waiting::name);
    edit_field(high_scores.names[place], name_length, name_column, first_row + place);
}

void edit_date_field(int place) {
    machine::WaitingFor wait(machine::Waiting::date);
    edit_field(high_scores.dates[place], date_length, date_column, first_row + place);
}

int read_entry_key() {
    for (;;) {
        uint8_t c = machine::keyboard_read();
        // An arrow or function key comes as 0 and a scan code; neither byte is typed.
        if (c == machine::key_extended) {
            machine::keyboard_read();
            continue;
        }
        if (c >= 32 || c == machine::key_esc || c == machine::key_enter) return c;
    }
}
