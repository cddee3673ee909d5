// Replaying a recording: its files put in place, its header taken as the machine's
// settings and the game's arguments, its events as the input.
#pragma once
#include <string>
#include <vector>

#include "machine/core/session.h"

namespace machine::headless {

// How a replay ended (core/session.h).
using Ending = core::session::Ending;
using core::session::ending_name;

struct ReplayEnd {
    Ending ending = Ending::as_recorded;
    std::string reason; // what the runner said about it; "" as recorded
};

// Sets the replay up in the current directory. Returns 0 when it is ready, or the
// runner's status with a message in `error`: 2 for a recording that cannot be read or
// set up here, 3 for one cut short in its header.
int prepare_replay(const std::string& path, bool overwrite, std::vector<std::string>& game_args,
                   std::string& error);
// After the run: whether it followed the recording to its end. Adjusts the status and
// says where it parted, on standard error.
int finish_replay(int status, ReplayEnd& end);
// The recorded events the replay has yet to let in.
size_t replay_events_left();

} // namespace machine::headless
