// The entries a session added to the game's high-score table: the table it left, read
// against the one it started with.
#pragma once
#include <vector>

#include "machine/program.h"

namespace machine::core {

struct AddedEntry {
    int place = 0; // 1 for the best
    TableEntry entry;
};

// The game puts a new entry in at its place and moves the ones below it down (the last
// falls off): the entries of `after` that are not those of `before` in their order.
std::vector<AddedEntry> entries_added(const std::vector<TableEntry>& before,
                                      const std::vector<TableEntry>& after);

} // namespace machine::core
