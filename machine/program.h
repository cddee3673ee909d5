// How an executable runs the game on its machine. Each back end supplies run_program:
// machine/sdl/program.cpp for players, machine/headless/program.cpp for the runner,
// machine/web/program.cpp for the page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace machine {

using ProgramEntry = int (*)(int argc, char** argv);

// An entry of the game's high-score table as the game reads it: the name and the date as
// text (code page 437 bytes), the score and the level.
struct TableEntry {
    std::string name;
    uint32_t score = 0;
    int level = 0;
    std::string date;
    bool operator==(const TableEntry&) const = default;
};
// The entries of the game's table file with these bytes, best first; with `present`
// false, those of the table the game makes when there is none. The machine keeps the
// game's files but not their layout: the game tells it, for the reports that name
// entries (the runner's summary of a replay, the page's names for its recordings).
using TableReader = std::vector<TableEntry> (*)(const std::string& bytes, bool present);

// Sets the machine up from the command line, runs `entry` with the game's own arguments,
// and returns the process's exit status.
int run_program(int argc, char** argv, ProgramEntry entry, TableReader read_table);

} // namespace machine
