// libFuzzer entry: any bytes as "snarl.dat", loaded, shown, and given a new entry.
// Built twice: data_file_fuzzer keeps the table in memory, where the table's own code
// (the load, the merge, the save's replacement) runs at ten thousand inputs a second and
// more; data_file_disk_fuzzer (SNARLWYRM_TABLE_ON_DISK) puts it in a folder of the host,
// through the locks, the replacement file and the rename, at half that.
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

#ifdef SNARLWYRM_TABLE_ON_DISK
#include <filesystem>
#include <random>

namespace {

std::filesystem::path scratch;
std::filesystem::path started_in;

void remove_scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

} // namespace

// The game reads and writes its files in the current directory: give it one of its own
// while it runs, and the fuzzer's own (its corpus and artifacts, named relative to it)
// otherwise. Every input writes and renames files there: in memory (/dev/shm) where the
// system has it, not on a disk.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::random_device random;
    std::error_code no_shm;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", no_shm)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    scratch = base / ("snarlwyrm-fuzz-" + std::to_string(random()) + std::to_string(random()));
    std::error_code failed;
    std::filesystem::create_directories(scratch, failed);
    if (failed) { // a /dev/shm this user may not write
        scratch = std::filesystem::temp_directory_path() / scratch.filename();
        std::filesystem::create_directories(scratch);
    }
    started_in = std::filesystem::current_path();
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::filesystem::current_path(scratch);
    std::string fault = fuzz::check_data_file(data, size);
    std::filesystem::current_path(started_in);
    if (!fault.empty()) {
        std::fprintf(stderr, "data file: %s\n", fault.c_str());
        remove_scratch(); // an abort runs no atexit
        std::abort();
    }
    return 0;
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fault = fuzz::check_data_file_in_memory(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "data file: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}

#endif
