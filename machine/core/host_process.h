// The watcher's fresh start: a play of a recording that goes back in time starts again
// from the program's first state, in a process of its own. One implementation per
// system beside this header: a fork on POSIX, the program started again on Windows.
#pragma once
#include <cstddef>
#include <string>

namespace machine::core::host_process {

// Runs `play` in a new process whose memory is the program's as it was at its start,
// but for a block of `shared_size` bytes (zero at first) that every such process and
// this one share, and again for as long as `again` says so once one has ended. Returns
// the status of the last play; -1 with `why` when no process or shared block could be
// had, or when a play did not end by itself (`why` then says how it ended).
int play_in_fresh_processes(size_t shared_size, int (*play)(void* shared),
                            bool (*again)(const void* shared), std::string& why);

} // namespace machine::core::host_process
