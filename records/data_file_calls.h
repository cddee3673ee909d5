// The DOS calls that read and write "snarl.dat". They normally go straight to the
// machine; a test puts failing ones in their place to interrupt a load or a save at any
// step.
#pragma once
#include <cstddef>

#include "machine/dos.h"

struct DataFileCalls {
    int (*create_replacement)(const char* name);
    bool (*replace_with)(int handle);
    bool (*place_new)(int handle);
    int (*open)(const char* name, machine::OpenMode mode);
    int (*open_locked)(const char* name, machine::LockMode mode);
    long (*read)(int handle, void* buffer, size_t count);
    long (*write)(int handle, const void* buffer, size_t count);
    bool (*truncate)(int handle);
    bool (*close)(int handle);
    bool (*remove)(const char* name);
};

extern DataFileCalls data_file_calls;
// The machine's own calls.
constexpr DataFileCalls machine_file_calls{machine::dos_create_replacement,
                                           machine::dos_replace_with,
                                           machine::dos_place_new,
                                           machine::dos_open,
                                           machine::dos_open_locked,
                                           machine::dos_read,
                                           machine::dos_write,
                                           machine::dos_truncate,
                                           machine::dos_close,
                                           machine::dos_delete_file};
