// The speaker's stream between the game thread, which pushes changes, and the audio
// thread, which renders them: run both at once (the thread-sanitizer build checks that
// nothing is shared without the lock).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "machine/front/speaker_synth.h"

namespace {

using machine::front::SpeakerChange;
using machine::front::SpeakerStream;

TEST(SpeakerThreads, TheGameAndTheAudioThreadShareOnlyTheLockedQueue) {
    SpeakerStream stream(480);
    constexpr int changes = 20000;
    constexpr uint64_t tick = 2386;
    std::atomic<uint64_t> game_time{0};
    std::atomic<bool> game_done{false};
    std::thread game([&] {
        for (int i = 0; i < changes; ++i) {
            uint64_t t = uint64_t(i) * tick;
            stream.push(SpeakerChange{t, i % 3 == 0 ? 0u : uint32_t(1193 + i % 500)});
            game_time.store(t, std::memory_order_release);
        }
        game_done.store(true, std::memory_order_release);
    });
    std::vector<float> samples(480);
    bool finite = true;
    float loudest = 0;
    uint64_t now = 0;
    while (now < uint64_t(changes) * tick + uint64_t(stream.delay_cycles()) + 20000) {
        // The audio clock never runs ahead of the game by more than a buffer.
        uint64_t limit = game_time.load(std::memory_order_acquire) + 11932;
        if (!game_done.load(std::memory_order_acquire) && now > limit) {
            std::this_thread::yield();
            continue;
        }
        stream.fill(samples.data(), int(samples.size()), now);
        for (float s : samples) {
            finite = finite && std::isfinite(s);
            loudest = std::max(loudest, std::abs(s));
        }
        now += 11932; // 10 ms of machine time per buffer
    }
    game.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(loudest, 0.01f);
    EXPECT_LE(loudest, 1.0f);
}

} // namespace
