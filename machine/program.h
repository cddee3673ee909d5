// How an executable runs the game on its machine. Each back end supplies run_program:
// machine/sdl/program.cpp for players, machine/headless/program.cpp for the runner.
#pragma once

namespace machine {

using ProgramEntry = int (*)(int argc, char** argv);

// Sets the machine up from the command line, runs `entry` with the game's own arguments,
// and returns the process's exit status.
int run_program(int argc, char** argv, ProgramEntry entry);

} // namespace machine
