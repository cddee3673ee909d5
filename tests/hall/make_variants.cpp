// Writes N recordings of one session that differ only in the table they began with: the
// golden name-entry session with this build's picture, over a table of twenty low games
// whose names count up. Each replays as recorded and makes the same entry, at place 1, and
// each is a recording of its own to the hall (its bytes differ). For the hall's trials.
//
// usage: hall_make_variants N FOLDER
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/hall/hall_support.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hall_make_variants N FOLDER\n");
        return 2;
    }
    int n = std::atoi(argv[1]);
    std::string good = hallsupport::golden_of_this_build("name-entry");
    for (int v = 0; v < n; ++v) {
        std::string table(380, '\0');
        for (int i = 0; i < 20; ++i) {
            int k = v * 20 + i;
            char name[4] = {char('A' + k / 676 % 26), char('A' + k / 26 % 26), char('A' + k % 26), 0};
            std::memcpy(&table[size_t(i) * 4], name, 4);
            uint32_t score = uint32_t(2000 - i * 50);
            std::memcpy(&table[80 + size_t(i) * 4], &score, 4);
            int16_t level = 1;
            std::memcpy(&table[160 + size_t(i) * 2], &level, 2);
            std::memcpy(&table[200 + size_t(i) * 9], "01/01/90", 8);
        }
        hallsupport::write_file(std::string(argv[2]) + "/variant-" + std::to_string(v) + ".rec",
                                hallsupport::with_file(good, "snarl.dat", table));
    }
    return 0;
}
