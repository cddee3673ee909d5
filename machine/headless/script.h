// Reading the runner's script: timed input and capture commands.
#pragma once
#include <string>
#include <vector>

#include "machine/headless/headless.h"

namespace machine::headless {

// Parses a whole script; on an error returns false with a message naming the line.
bool parse_script(const std::string& text, std::vector<Event>& events, std::string& error);

} // namespace machine::headless
