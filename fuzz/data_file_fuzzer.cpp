// libFuzzer entry: any bytes as "snarl.dat", loaded, shown, and given a new entry.
// Built twice: data_file_fuzzer keeps the table in memory, where the table's own code
// (the load, the merge, the save's replacement) runs at ten thousand inputs a second and
// more; data_file_disk_fuzzer (SNARLWYRM_TABLE_ON_DISK) puts it in a folder of the host,
// through the locks, the replacement file and the rename, at half that.
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

#ifdef SNARLWYRM_TABLE_ON_DISK
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::scratch::make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::scratch::check_in_folder(fuzz::check_data_file, "data file", data, size);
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
