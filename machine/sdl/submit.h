// snarlwyrm --submit FILE [URL]: sends a recording to a hall of fame (snarlwyrm-hall) and
// prints the outcome: verified with its entries, or refused with the reason. The only
// thing the game ever sends, and only when the player runs this.
#pragma once
#include <string>

namespace machine::sdl {

// The exit status: 0 verified, 1 refused, 2 not sent or no answer.
int submit(const std::string& file, const std::string& url);

} // namespace machine::sdl
