// What every host's implementation of host_files shares (host_files.cpp): the tests'
// switches (host_files.h, "For the tests") as the implementations ask them, and the
// letters of a staged file's own name. Only host_files_posix.cpp and host_files_win32.cpp
// include this.
#pragma once
#include <cstdint>
#include <string>

namespace machine::core::host_files::shared {

// Six lowercase letters or digits drawn from `n`, a number no other program is likely to
// have at the same moment: a staged file's own (staged_name).
std::string letters_of(uint64_t n);

// Whether this folder sync fails as a failing disk's does (fail_next_folder_sync): true
// once for each asked.
bool folder_sync_fails_now();
// The error every lock fails with (fail_locks_with), or 0 where locks are the host's.
int lock_error();
// Whether this write fails, writing nothing (fail_writes_with), and with which error:
// each that fails counts against those asked.
bool write_fails_now(int& error);
// The test's hold just before the rename that names the new file (hold_before_naming).
void before_naming(bool aside);

} // namespace machine::core::host_files::shared
