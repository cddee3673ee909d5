// The DOS calls that write "snarl.dat". They normally go straight to the machine; a test
// puts failing ones in their place to interrupt a save at any step.
#pragma once
#include <cstddef>

#include "machine/dos.h"

struct DataFileCalls {
    int (*create_replacement)(const char* name);
    bool (*replace_with)(int handle);
    int (*open)(const char* name, machine::OpenMode mode);
    long (*write)(int handle, const void* buffer, size_t count);
    bool (*truncate)(int handle);
    bool (*close)(int handle);
    bool (*remove)(const char* name);
};

extern DataFileCalls data_file_calls;
// The machine's own calls.
constexpr DataFileCalls machine_file_calls{machine::dos_create_replacement,
                                           machine::dos_replace_with,
                                           machine::dos_open,
                                           machine::dos_write,
                                           machine::dos_truncate,
                                           machine::dos_close,
                                           machine::dos_delete_file};
