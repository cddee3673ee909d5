// The window's screenshot key: the screen as the player sees it, to a new numbered PNG
// in the current directory, beside the game's own files.
#pragma once
#include <string>
#include <vector>

namespace machine::core {

// "snarlwyrm-0001.png" for 1: four digits at least, more when the number needs them.
std::string shot_file_name(unsigned number);
// The number after the highest one among the shots in `names` (1 when there is none),
// so that shots keep the order they were taken in; 0 when the numbers are used up.
unsigned next_shot_number(const std::vector<std::string>& names);
// Writes the screen to the next numbered file, made new (an existing file, or a link
// of that name, is never written through). Returns its name, or "" with errno set.
std::string save_numbered_shot();
// Where the shots go, to tell the player: the current directory's full path ("." when it
// cannot be told). The installed game runs in its own directory, not where it was started.
std::string shot_folder();

} // namespace machine::core
