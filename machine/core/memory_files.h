// Files in memory in the place of the current directory. While a set is in use the
// program's DOS file calls (dos.h) see only its files, with DOS's own rules, and nothing
// on the disk is read or written: a recording being watched brings its files this way,
// so that the player's own are never touched. Used by machine/core/dos.cpp.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "machine/dos.h"

namespace machine::core::memory_files {

using FileSet = std::vector<std::pair<std::string, std::string>>; // name, bytes

// From now on the files are these (every handle of the set before is let go).
void use(FileSet files);
// The current directory again.
void stop();
bool active();
// The set as it is now.
FileSet files();

int open(const char* name, OpenMode mode);
long read(int handle, void* buffer, size_t count);
long write(int handle, const void* buffer, size_t count);
long seek(int handle, long offset, SeekFrom from);
bool truncate(int handle);
bool close(int handle);
bool remove(const char* name);
int create_replacement(const char* name);
bool replace_with(int handle);

} // namespace machine::core::memory_files
