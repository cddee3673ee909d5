// A folder of its own for a fuzz target whose game code reads and writes its files in the
// current directory: made at start, entered for each input and left after it (the
// fuzzer's own corpus and artifacts may be named relative to where it started), removed
// at the end. In memory (/dev/shm) where the system has one this user may write, so that
// thousands of inputs a second write and rename files without touching a disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace fuzz::scratch {

inline std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
}
inline std::filesystem::path& started_in() {
    static std::filesystem::path path;
    return path;
}

inline void remove() {
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

inline void make() {
    namespace fs = std::filesystem;
    std::random_device random;
    const std::string name =
        "snarlwyrm-fuzz-" + std::to_string(random()) + std::to_string(random());
    std::error_code failed;
    folder() = fs::path("/dev/shm") / name;
    if (!fs::is_directory("/dev/shm", failed) || !fs::create_directories(folder(), failed)) {
        folder() = fs::temp_directory_path() / name;
        fs::create_directories(folder());
    }
    started_in() = fs::current_path();
    std::atexit(remove);
}

inline void enter() {
    std::filesystem::current_path(folder());
}
inline void leave() {
    std::filesystem::current_path(started_in());
}

// One input checked in the folder: a fault the check finds is said, after `what`, and
// ends the run as a crash would, the folder removed first (an abort runs no atexit).
inline int check_in_folder(std::string (*check)(const uint8_t*, size_t), const char* what,
                           const uint8_t* data, size_t size) {
    enter();
    std::string fault = check(data, size);
    leave();
    if (!fault.empty()) {
        std::fprintf(stderr, "%s: %s\n", what, fault.c_str());
        remove();
        std::abort();
    }
    return 0;
}

} // namespace fuzz::scratch
