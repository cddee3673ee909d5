// The least a window of ours can cost: a 320 x 200 picture, new in every row each
// frame, presented 70.086 times a second into a 960 x 720 window through the game's own
// renderer setup, paced by the same kind of sleeping wait. scripts/measure-window.sh runs it beside
// the game as the baseline for CPU use.
//
// usage: minimal_window [SECONDS]   (without SECONDS it runs until its window is closed)
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "machine/sdl/frame_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double retrace_hz = 70.086;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sleeps until `deadline`: coarsely in SDL's event wait, the last few milliseconds
// precisely. False when the window was closed.
bool wait_until(Clock::time_point deadline) {
    for (;;) {
        auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (ms > 3) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, int(ms - 1))) {
                do {
                    if (event.type == SDL_QUIT) return false;
                } while (SDL_PollEvent(&event));
            }
            continue;
        }
        std::this_thread::sleep_until(deadline);
    }
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("minimal window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    machine::sdl::FrameRenderer renderer;
    if (!window || !renderer.create(window)) {
        std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<uint32_t> picture(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x)
            picture[size_t(y) * 320 + x] = uint32_t((x ^ y) * 0x010101);
    }

    const auto start = Clock::now();
    uint64_t frames = 0;
    for (;;) {
        auto deadline = start + std::chrono::nanoseconds(int64_t((frames + 1) * 1e9 / retrace_hz));
        if (!wait_until(deadline)) break;
        // Every frame new from top to bottom: presenting never gets to skip a row.
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x)
                picture[size_t(y) * 320 + x] = uint32_t(((x ^ y) + frames) & 0xFF) * 0x010101;
        }
        renderer.present(picture.data(), 320, 200);
        ++frames;
        if (seconds > 0 && frames >= uint64_t(seconds * retrace_hz)) break;
    }
    double run = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(stderr,
                 "minimal_window stats: seconds=%.3f frames=%llu frame_hz=%.3f renderer=%s "
                 "cpu_seconds=%.3f cpu_percent=%.2f peak_rss_kb=%ld\n",
                 run, (unsigned long long)frames, double(frames) / run, renderer.name(),
                 cpu_seconds(), 100 * cpu_seconds() / run, peak_kilobytes());
    renderer.destroy();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
