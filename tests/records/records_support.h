// Helpers shared by the records tests: a scratch current directory, an end to a screen
// once its keys are used up, and reading the text screen.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "machine/console.h"
#include "machine/headless/headless.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "tests/support/headless_run.h"

namespace records_test {

// The game's current directory is a fresh scratch directory while this lives.
class ScratchDirectory {
  public:
    ScratchDirectory()
        : previous_(std::filesystem::current_path()), path_(testsupport::scratch_directory()) {
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::filesystem::path previous_;
    std::string path_;
};

// The user closes the window a minute after the keys typed so far have been read, so a
// screen that waits for more keys ends with machine::WindowClosed instead of sleeping
// for ever.
inline void close_window_when_keys_run_out() {
    auto& s = machine::headless::state();
    machine::headless::Event quit;
    quit.cycles = machine::testing::now_cycles() + 60ull * machine::pit_input_hz;
    quit.command = machine::headless::Command::quit;
    s.events.push_back(quit);
}

// Types the keys of a text; a 0 and the byte after it are one extended key, as the
// console delivers it.
inline void type_text(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0 && i + 1 < text.size())
            machine::testing::type_extended(uint8_t(text[++i]));
        else
            machine::testing::type_key(uint8_t(text[i]));
    }
}

inline const machine::TextCell& cell(int column, int row) {
    return machine::console_cells()[(row - 1) * machine::console_columns() + (column - 1)];
}

// Characters of a text row from a column on, `count` of them.
inline std::string screen_text(int column, int row, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += char(cell(column + i, row).character);
    return s;
}

inline uint8_t background_at(int column, int row) {
    return (cell(column, row).attribute >> 4) & 7;
}
inline uint8_t attribute_at(int column, int row) {
    return cell(column, row).attribute;
}

} // namespace records_test
