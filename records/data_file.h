// "snarl.dat": the 380-byte image of the twenty best games, little-endian.
#pragma once
#include <cstdint>

constexpr int high_score_entries = 20;
constexpr int high_score_file_bytes = 380;

struct HighScoreTable {
    char names[high_score_entries][4]; // up to 3 characters, then a zero byte
    uint32_t scores[high_score_entries];
    int16_t levels[high_score_entries];
    char dates[high_score_entries][9]; // up to 8 characters, then a zero byte
};

extern HighScoreTable high_scores;

void load_high_scores();
void create_high_score_file();
// Writes the table beside the old file and puts it in its place in one step, or where
// that cannot be done writes the old file over in place. False when the file does not
// hold the table afterwards; the table in memory is unchanged either way.
bool save_high_scores();
// The table as the file's 380 bytes, and back (the fields' slots cut at their ends).
void encode_high_scores(const HighScoreTable& table, uint8_t* bytes);
void decode_high_scores(const uint8_t* bytes, int count, HighScoreTable& table);
