// libFuzzer entry: the recording reader on any bytes, what it read written back, and the
// replay set up from them as --replay does it.
#include "fuzz/scratch.h"
#include "fuzz/targets.h"

// The replay puts its files in the current directory: a folder of its own while it runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::scratch::make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::scratch::check_in_folder(fuzz::check_recording, "recording", data, size);
}
