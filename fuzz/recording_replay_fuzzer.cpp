// libFuzzer entry: as recording_fuzzer.cpp, and the game of each recording set up played
// as --replay plays it, up to a few seconds of machine time (its cost the -timeout's).
#include "fuzz/scratch.h"
#include "fuzz/targets.h"

// The replay puts its files in the current directory: a folder of its own while it runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::scratch::make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::scratch::check_in_folder(fuzz::check_recording_replay, "recording", data, size);
}
