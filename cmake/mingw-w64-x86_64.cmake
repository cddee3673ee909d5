# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the -posix thread model, whose
# GCC has std::thread and std::mutex). SNARLWYRM_WINDOWS_DEPS names the folder where
# scripts/windows.sh built SDL2 and libpng.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

set(SNARLWYRM_WINDOWS_DEPS "$ENV{SNARLWYRM_WINDOWS_DEPS}" CACHE PATH
    "Where scripts/windows.sh installed the Windows builds of SDL2 and libpng")
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${SNARLWYRM_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the program needs no DLL beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# The C and C++ runtimes and the threads go into the program too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# printf and its kin as the C standard has them (%zu, %lld, the same digits of a double as
# on Linux), not as the old system library does.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
# GCC checks a printf-style function of our own against the old system library's formats
# on Windows (no %zu); the Linux build checks every format against the standard's.
add_compile_options(-Wno-format)
