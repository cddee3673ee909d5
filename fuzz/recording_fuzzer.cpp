// libFuzzer entry: the recording reader on any bytes, and what it read written back.
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fault = fuzz::check_recording(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "recording: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
