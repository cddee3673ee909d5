// "snarl.dat": the 380-byte image of the twenty best games, little-endian.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/program.h"

constexpr int high_score_entries = 20;
constexpr int high_score_file_bytes = 380;

struct HighScoreTable {
    char names[high_score_entries][4]; // up to 3 characters, then a zero byte
    uint32_t scores[high_score_entries];
    int16_t levels[high_score_entries];
    char dates[high_score_entries][9]; // up to 8 characters, then a zero byte
};

extern HighScoreTable high_scores;

// Reads the table at start-up; creates the file with the default entries only when
// there is none. A file that is there but cannot be opened or read ends the program with
// a message and status 1, and stays as it was.
void load_high_scores();
void create_high_score_file();
// Writes the table beside the old file and puts it in its place in one step, or where
// that cannot be done writes the old file over in place. False when the file does not
// hold the table afterwards; the table in memory is unchanged either way.
bool save_high_scores();
// The save after a name entry: entry `place` of the table in memory goes into the table
// as it is on disk now (another game may have saved since this one read it), where the
// game's ordering puts it, under the file's lock; that table is saved and becomes the
// one in memory. Returns the entry's place in it (20 when twenty better games are there
// now), or one of the failures below; the file and the table in memory are then as they
// were.
constexpr int entry_not_written = -1; // as a save of the whole table fails
constexpr int table_unreadable = -2;  // the table on disk could not be read (with a message)
int save_high_score_entry(int place);
// The table as the file's 380 bytes, and back (the fields' slots cut at their ends).
void encode_high_scores(const HighScoreTable& table, uint8_t* bytes);
void decode_high_scores(const uint8_t* bytes, int count, HighScoreTable& table);
// The entries of a file with these bytes as the game reads it at start-up (a short one
// over an empty table, a longer one as far as the table goes), or with `present` false
// the default entries it makes when there is none: what the machine's reports name.
std::vector<machine::TableEntry> table_entries(const std::string& bytes, bool present);
