// The DOS calls a save of "snarl.dat" is made of. They normally go straight to the
// machine; a test puts failing ones in their place to interrupt a save at any step.
#pragma once
#include <cstddef>

#include "machine/dos.h"

struct DataFileCalls {
    int (*open)(const char* name, machine::OpenMode mode);
    long (*write)(int handle, const void* buffer, size_t count);
    bool (*close)(int handle);
    bool (*replace)(const char* source, const char* target);
    bool (*remove)(const char* name);
};

extern DataFileCalls data_file_calls;
// The machine's own calls.
constexpr DataFileCalls machine_file_calls{machine::dos_open, machine::dos_write,
                                           machine::dos_close, machine::dos_replace_file,
                                           machine::dos_delete_file};
