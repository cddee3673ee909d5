// snarlwyrm --submit in a build without libcurl (the build chooses this file or submit.cpp):
// it says so, and sends nothing.
#include "machine/sdl/submit.h"

#include <cstdio>

namespace machine::sdl {

int submit(const std::string& file, const std::string&) {
    std::fprintf(stderr,
                 "snarlwyrm: this build of the game cannot send recordings (it was built "
                 "without libcurl); %s is not sent\n",
                 file.c_str());
    return 2;
}

} // namespace machine::sdl
