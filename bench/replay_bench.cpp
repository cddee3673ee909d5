// Replays in the runner, screen by screen: how many seconds of the game's time a second
// of the computer's replays (--replay, the page's and the window's skips run the same
// machine). A long stretch of the idle title, of the wait for a key after a game, of a
// paused game, and of play itself (invincible, firing, sweeping the mouse); each runs as
// a process of its own, from a recording made here, so the figures are whole replays.
// SNARLWYRM_HEADLESS_EXE names another build's runner, to set two builds side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/recording.h"
#include "machine/keyboard.h"
#include "machine/timer.h"
#include "snarlwyrm_version.h"

namespace {

namespace rec = machine::core::recording;
namespace fs = std::filesystem;
using machine::core::InputEvent;
using machine::core::InputKind;

constexpr uint64_t second = machine::pit_input_hz;
constexpr uint64_t stretch = 600 * second; // each screen's stretch

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A recording of these events, one batch a moment, as the window writes one.
class Session {
  public:
    Session& at(uint64_t t, InputKind kind, int a = 0, int b = 0) {
        events_.push_back({t, kind, a, b});
        return *this;
    }
    Session& click(uint64_t t, int x, int y) {
        return at(t, InputKind::move, x, y)
            .at(t + second / 20, InputKind::press, 0)
            .at(t + second / 10, InputKind::release, 0);
    }
    Session& key(uint64_t t, int k) { return at(t, InputKind::key, k); }
    Session& extended(uint64_t t, int scan) { return at(t, InputKind::extended_key, scan); }
    uint64_t last() const { return events_.empty() ? 0 : events_.back().cycles; }

    std::string text() const {
        rec::Header h;
        h.game_version = SNARLWYRM_VERSION;
        h.arguments = {"-notest"};
        h.calendar_seconds = 668347200;
        h.files = {{"SNARL14.PIC", rec::StoredFile::State::content, read_file(PICTURE_FILE)},
                   {"snarl.dat", rec::StoredFile::State::absent, ""}};
        std::FILE* f = std::tmpfile();
        rec::Writer w(f);
        w.header(h);
        for (size_t i = 0; i < events_.size(); ++i) {
            w.event(events_[i]);
            if (i + 1 == events_.size() || events_[i + 1].cycles != events_[i].cycles) w.flush();
        }
        std::rewind(f);
        std::string text;
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
        return text;
    }

  private:
    std::vector<InputEvent> events_;
};

// PLAY on the title, a second after the start.
constexpr uint64_t play_at = 1 * second;
constexpr uint64_t playing = 3 * second;
void click_play(Session& s) {
    s.click(play_at, 120, 188);
}
// Esc in play, any key after it, and Esc on the title: the game ends.
void end_game(Session& s, uint64_t t) {
    s.key(t, machine::key_esc).key(t + 2 * second, 'x').key(t + 4 * second, machine::key_esc);
}

std::string idle_title() {
    Session s;
    s.key(stretch, machine::key_esc);
    return s.text();
}

std::string key_wait() {
    Session s;
    click_play(s);
    s.key(playing, machine::key_esc).key(playing + stretch, 'x');
    s.key(playing + stretch + 2 * second, machine::key_esc);
    return s.text();
}

std::string paused() {
    Session s;
    click_play(s);
    s.at(playing, InputKind::press, 1).at(playing + second / 10, InputKind::release, 1);
    uint64_t on = playing + stretch;
    s.at(on, InputKind::press, 1).at(on + second / 10, InputKind::release, 1);
    end_game(s, on + second);
    return s.text();
}

// Invincibility on in the options, then a game of fire held while the mouse sweeps.
std::string play() {
    Session s;
    s.click(play_at, 40, 188); // OPTIONS
    uint64_t t = play_at + second;
    s.extended(t, machine::scan_down).extended(t + second / 10, machine::scan_right);
    for (int i = 0; i < 3; ++i)
        s.extended(t + second / 5 + i * second / 10, machine::scan_down);
    s.key(t + second, machine::key_enter);
    s.click(t + 2 * second, 120, 188); // PLAY
    uint64_t from = t + 4 * second;
    s.at(from, InputKind::press, 0);
    uint64_t r = machine::core::retrace_index_at(from) + 1;
    for (uint64_t at = 0; machine::core::retrace_start_cycles(r) < from + stretch; ++r, ++at)
        s.at(machine::core::retrace_start_cycles(r), InputKind::motion, (at / 60) % 2 ? -7 : 7,
             at % 9 == 0 ? ((at / 9) % 2 ? -3 : 3) : 0);
    s.at(s.last() + 1, InputKind::release, 0);
    end_game(s, s.last() + second);
    return s.text();
}

// Replays the recording in a folder of its own, once an iteration.
void replay(benchmark::State& state, const std::string& recording) {
    fs::path dir = fs::temp_directory_path() /
                   ("snarlwyrm-replay-bench-" + std::to_string(std::rand()) + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    std::ofstream(dir / "game.rec", std::ios::binary) << recording;
    rec::Parsed parsed;
    std::string error;
    if (!rec::parse(recording, parsed, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double machine_seconds = double(parsed.events.last_cycles()) / second;
    const char* other = std::getenv("SNARLWYRM_HEADLESS_EXE");
    std::string runner = other && *other ? other : HEADLESS_EXE;
    std::string command = "cd '" + dir.string() + "' && rm -f snarl.dat SNARL14.PIC && '" +
                          runner + "' --replay game.rec >/dev/null 2>&1";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        auto end = std::chrono::steady_clock::now();
        // A recording without its end line stops at its last event: status 3.
        if (status == -1 || !WIFEXITED(status) || (WEXITSTATUS(status) != 0 &&
                                                   WEXITSTATUS(status) != 3)) {
            state.SkipWithError("the replay failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // Seconds of the game's time replayed in a second.
    state.counters["x_real_time"] =
        benchmark::Counter(machine_seconds, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(dir);
}

void BM_Replay_IdleTitle(benchmark::State& state) {
    replay(state, idle_title());
}
void BM_Replay_KeyWait(benchmark::State& state) {
    replay(state, key_wait());
}
void BM_Replay_Paused(benchmark::State& state) {
    replay(state, paused());
}
void BM_Replay_Play(benchmark::State& state) {
    replay(state, play());
}
BENCHMARK(BM_Replay_IdleTitle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replay_KeyWait)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replay_Paused)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replay_Play)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
