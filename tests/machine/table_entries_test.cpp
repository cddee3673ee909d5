// The entries a session added to the table it started with.
#include "machine/core/table_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machine::TableEntry;

// A table of single-letter names, each scored by its place in the alphabet.
std::vector<TableEntry> table(const std::string& names) {
    std::vector<TableEntry> t;
    for (char c : names)
        t.push_back({std::string(1, c), uint32_t(1000 - c), 1, "01/01/91"});
    return t;
}

// The places added, as the names there.
std::string added(const std::string& before, const std::string& after) {
    std::string s;
    for (const auto& a : machine::core::entries_added(table(before), table(after)))
        s += std::to_string(a.place) + a.entry.name + " ";
    return s;
}

TEST(TableEntries, TheEntriesAddedAreThoseThatCameInAtTheirPlaces) {
    struct Case {
        const char* before;
        const char* after;
        const char* added;
    } cases[] = {
        {"bdfh", "bdfh", ""},
        {"bdfh", "abdf", "1a "},         // at the top, the last falling off
        {"bdfh", "bdef", "3e "},         // in the middle
        {"bdfh", "bcdf", "2c "},
        {"bdfh", "bdfg", "4g "},         // at the bottom, in the place of the last
        {"bdfh", "acdf", "1a 2c "},      // two games
        {"bdfh", "bddf", "3d "},         // the same as one there: one of the two is new
        {"", "ab", "1a 2b "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(added(c.before, c.after), c.added) << c.before << " -> " << c.after;
}

} // namespace
