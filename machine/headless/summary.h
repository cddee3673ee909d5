// --summary FILE: how a replay ended and the entries it added to the high-score table it
// started with, as JSON, so that a program that verifies recordings (a hall of fame)
// reads no screen or table bytes itself. The format is in docs/developing.md.
#pragma once
#include <string>

#include "machine/core/recording.h"
#include "machine/headless/replay.h"
#include "machine/program.h"

namespace machine::headless {

// The summary goes to `path`; the game reads its table with `read_table`.
void summarize_to(const std::string& path, TableReader read_table);
bool summary_wanted();
// What the recording says the session started with (its version, its files).
void summary_recorded(const core::recording::Header& header);
// Writes the summary of a replay that ended so (after the game, or refused before it):
// the table the game left is read from the current directory. False with a message in
// `error` when it cannot be written.
bool write_summary(int status, const ReplayEnd& end, std::string& error);

} // namespace machine::headless
