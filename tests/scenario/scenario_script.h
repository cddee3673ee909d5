// Whole-game scripts: timed input in the runner's script language, written by the
// scenario tests and given either to snarlwyrm-headless or to the in-process machine.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_run.h"
#include "game/game_state.h"
#include "machine/headless/headless.h"
#include "machine/headless/script.h"
#include "machine/keyboard.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "records/data_file.h"
#include "shell/main_flow.h"
#include "tests/support/headless_run.h"

namespace scenario {

class Script {
  public:
    Script& at(int ms, const std::string& command) {
        lines_.emplace_back(ms, command);
        return *this;
    }

    // A left-button press and release at (x, y), as a menu click.
    Script& click(int ms, int x, int y) {
        at(ms, "move " + std::to_string(x) + " " + std::to_string(y));
        at(ms + 50, "press left");
        return at(ms + 100, "release left");
    }

    // Fire held while the mouse sweeps the player zone from side to side, one sweep
    // across and back every period_ms, and up and down its rows. This is the script
    // that clears levels: the shooter passes under every column again and again.
    Script& sweep(int from_ms, int to_ms, int period_ms = 4000) {
        at(from_ms, "press left");
        const int half = period_ms / 2;
        int i = 0;
        for (int t = from_ms; t < to_ms; t += move_every_ms, ++i) {
            int phase = (t - from_ms) % period_ms;
            int x = phase < half ? 318 * phase / half : 318 * (period_ms - phase) / half;
            int y = 150 + (i * 7) % 41;
            at(t, "move " + std::to_string(x) + " " + std::to_string(y));
        }
        return at(to_ms, "release left");
    }

    // The script's text, its lines in time order (lines at one time keep their order).
    std::string text() const {
        std::vector<std::pair<int, std::string>> sorted = lines_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out;
        for (const auto& [ms, command] : sorted)
            out += "@" + std::to_string(ms) + " " + command + "\n";
        return out;
    }

    // Hands the input to the in-process machine (after reset_machine: times count from 0).
    void schedule() const {
        std::string error;
        ASSERT_TRUE(
            machine::headless::parse_script(text(), machine::headless::state().events, error))
            << error;
    }

  private:
    static constexpr int move_every_ms = 40;
    std::vector<std::pair<int, std::string>> lines_;
};

// The options screen from the title menu at `ms`: Difficulty Level `difficulty`, the
// Invincibility switched on when asked, the Men option `men`, then Exit. Returns the time
// by which the menu is back.
inline int set_options(Script& s, int ms, int difficulty, bool invincible, int men = 8) {
    s.click(ms, 40, 188);
    int t = ms + 500;
    auto key = [&](const char* k) {
        s.at(t, std::string("key ") + k);
        t += 50;
    };
    for (int i = 1; i < difficulty; ++i)
        key("right"); // line 0: Difficulty Level
    key("down");      // line 1: Invincibility
    if (invincible) key("right");
    key("down"); // line 2: Sound
    key("down"); // line 3: Men
    for (int m = 8; m < men; ++m)
        key("right");
    for (int m = 8; m > men; --m)
        key("left");
    key("down"); // Exit
    key("enter");
    return t + 500;
}

// FNV-1a, for pinning a whole file in one number.
inline uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A game played in-process as the main flow starts it from the menu, with a look at the
// game's state at every retrace.
class InProcessGame : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        old_directory_ = std::filesystem::current_path();
        std::filesystem::current_path(testsupport::scratch_directory());
        set_video_mode(machine::mode_vga_256);
        load_high_scores();
        if (effect_queue == nullptr) alloc_sound_queues();
        install_timer();
        start_level = 1;
        men_option = 8;
        player_can_die = 1;
        // The shot and the field's scrolls as the program starts. A game leaves them as
        // they are for the next (a shot still in flight when Esc ended one flies on into
        // the next game), and the test before this one played a game in this process.
        player_hit = 0;
        shot_x = no_shot;
        shot_y = 0;
        shot_active = 0;
        field_up_requests = 0;
        field_down_requests = 0;
        ended_ = false;
        frames_ = 0;
        watcher() = nullptr;
    }
    void TearDown() override {
        machine::testing::set_retrace_observer(nullptr);
        watcher() = nullptr;
        if (timer_installed()) restore_timer();
        std::filesystem::current_path(old_directory_);
        // The options as the program starts, for whatever runs next.
        start_level = 1;
        men_option = 8;
        player_can_die = 1;
    }

    // Plays a game with the scheduled input; `watch` sees every retrace until it returns
    // false, and then Esc and a key end the game (and a name entry, if it qualifies). A game still
    // running after limit_seconds of virtual time is ended the same way and fails the test.
    void play(std::function<bool()> watch, double limit_seconds) {
        const uint64_t limit = uint64_t(limit_seconds * machine::pit_input_hz);
        watcher() = [this, watch, limit] {
            if (ended_) return;
            ++frames_;
            bool more = watch();
            if (more && machine::testing::now_cycles() > limit) {
                ADD_FAILURE() << "the game was still going after " << limit_seconds_
                              << " s of virtual time";
                more = false;
            }
            if (!more) {
                ended_ = true;
                machine::testing::type_key(machine::key_esc);
                machine::testing::type_key('x');
                // A game at the default options may enter the table: an empty name and
                // the proposed date, then Esc from the table.
                machine::testing::type_key(machine::key_enter);
                machine::testing::type_key(machine::key_enter);
                machine::testing::type_key(machine::key_esc);
            }
        };
        limit_seconds_ = limit_seconds;
        machine::testing::set_retrace_observer([] { watcher()(); });
        play_game_and_offer();
        machine::testing::set_retrace_observer(nullptr);
    }

    static double seconds() {
        return double(machine::testing::now_cycles()) / machine::pit_input_hz;
    }
    static uint64_t ticks() { return machine::timer_ticks_delivered(); }

    static std::function<void()>& watcher() {
        static std::function<void()> w;
        return w;
    }

    bool ended_ = false;
    long frames_ = 0;
    double limit_seconds_ = 0;
    std::filesystem::path old_directory_;
};

} // namespace scenario
