// The machine's power-on reset, and the program's run on it: used by the back ends.
#pragma once
#include <string>
#include <vector>

#include "machine/program.h"

namespace machine::core {

void power_on();

// Runs the program and returns its exit status as DOS reports it (0..255): what it
// returned, the status it ended with, or 0 when the window was closed.
int run_entry(ProgramEntry entry, int argc, char** argv);
// The same with the game's arguments (after its name, which is "snarlwyrm").
int run_entry(ProgramEntry entry, std::vector<std::string> args);

} // namespace machine::core
