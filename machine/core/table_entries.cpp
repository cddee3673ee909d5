// The entries a session added to the game's high-score table.
#include "machine/core/table_entries.h"

#include <algorithm>

namespace machine::core {

std::vector<AddedEntry> entries_added(const std::vector<TableEntry>& before,
                                      const std::vector<TableEntry>& after) {
    // The most entries of `before` that `after` holds in their order (a longest common
    // subsequence): the rest of `after` came in during the session. Where the session
    // only added entries, that is exactly what it added.
    size_t n = before.size(), m = after.size();
    std::vector<std::vector<int>> longest(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            longest[i][j] = before[i] == after[j]
                                ? longest[i + 1][j + 1] + 1
                                : std::max(longest[i + 1][j], longest[i][j + 1]);
        }
    }
    std::vector<AddedEntry> added;
    size_t i = 0, j = 0;
    while (j < m) {
        if (i < n && before[i] == after[j]) {
            ++i, ++j;
        } else if (i < n && longest[i + 1][j] >= longest[i][j + 1]) {
            ++i; // an entry of `before` that is gone
        } else {
            added.push_back({int(j) + 1, after[j]});
            ++j;
        }
    }
    return added;
}

} // namespace machine::core
