// settings_saver FILE KEY COUNT: sets KEY in the settings file FILE to 1, 2, ... COUNT in
// turn, each a save as the window makes when `[` or `]` is pressed. Ends with status 1
// and the reason at the first save that fails. For the tests: two of these at once are
// two games saving their settings together.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/sdl/settings_file.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: settings_saver FILE KEY COUNT\n");
        return 2;
    }
    int count = std::atoi(argv[3]);
    for (int i = 1; i <= count; ++i) {
        std::string why;
        if (!machine::sdl::save_setting(argv[1], argv[2], std::to_string(i), why)) {
            std::fprintf(stderr, "settings_saver: save %d of %s: %s\n", i, argv[2], why.c_str());
            return 1;
        }
    }
    return 0;
}
