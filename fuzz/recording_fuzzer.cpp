// libFuzzer entry: the recording reader on any bytes, what it read written back, and the
// replay set up from them as --replay does it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "fuzz/targets.h"

namespace {

std::filesystem::path scratch;
std::filesystem::path started_in;

void remove_scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

} // namespace

// The replay puts its files in the current directory: give it one of its own while it
// runs, and the fuzzer's own (its corpus and artifacts, named relative to it) otherwise.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::random_device random;
    scratch = std::filesystem::temp_directory_path() /
              ("snarlwyrm-fuzz-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(scratch);
    started_in = std::filesystem::current_path();
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::filesystem::current_path(scratch);
    std::string fault = fuzz::check_recording(data, size);
    std::filesystem::current_path(started_in);
    if (!fault.empty()) {
        std::fprintf(stderr, "recording: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
