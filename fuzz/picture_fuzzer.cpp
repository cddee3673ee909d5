// libFuzzer entry: the title picture's decoder on any bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fault = fuzz::check_picture(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "picture decoder: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
