// The speaker queues as the speaker plays them, one step per tick, and the tunes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "machine/dos.h"
#include "machine/speaker.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "platform/sound.h"
#include "platform/timer.h"

namespace {

// Plays notes and tunes through the real timer tick and compares the emulated speaker's log with
// the changes expected at each tick. Effects and the background loop have separate queues, and an
// effect holds the loop back until it is done. The fixture empties both queues before it hooks the
// timer, and remembers the moment of hooking, from which ticks are counted. Tests that look at the
// queues themselves first unhook the timer, so that nothing is played out of them meanwhile.
constexpr uint64_t tick_cycles = 2386;

// Allocates the queues only once and afterwards just resets the counters, so the same memory
// serves one test after another. Sound is left off here; install_timer switches it on.
void quiet_sound() {
    if (effect_queue == nullptr) alloc_sound_queues();
    effect_count = effect_pos = effect_wait = effect_active = 0;
    loop_count = loop_pos = loop_wait = loop_active = 0;
    sound_busy = 0;
    sound_enabled = 0;
}

void advance_ticks(uint64_t n) {
    machine::testing::advance_cycles(n * tick_cycles);
}

// What the log shows for a tone: the speaker divides its input clock by the divisor
// we load, 1193180 / f.
unsigned heard(unsigned frequency) {
    // Below 19 Hz the divisor no longer fits in 16 bits: 1193180 / 18 is 66287, while 19 gives
    // 62798. Both divisions round down, so the log can show slightly more than the note asked for:
    // 5500 gives the divisor 216, which sounds as 5523.
    return frequency < 19 ? 0 : machine::pit_input_hz / (1193180 / frequency);
}

struct Change {
    uint64_t tick; // 1 = the first tick after install_timer
    unsigned frequency;
};

class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        quiet_sound();
        install_timer();
        // Read right after hooking: tick n then falls at start + n * 2386 cycles.
        start = machine::testing::now_cycles();
    }
    void TearDown() override {
        // Some tests have already restored the timer themselves.
        if (timer_installed()) restore_timer();
        quiet_sound();
    }
    // The speaker log that the changes should leave, tick times from install_timer on.
    std::string log_of(std::initializer_list<Change> changes) const {
        std::string log;
        for (const Change& c : changes) {
            uint64_t cycles = start + c.tick * tick_cycles;
            // One line per change: the time in microseconds, then the frequency. Multiplying
            // before dividing keeps the fraction of a tick from being lost.
            log += std::to_string(cycles * 1000000 / machine::pit_input_hz) + " " +
                   std::to_string(heard(c.frequency)) + "\n";
        }
        return log;
    }
    uint64_t start = 0;
};

TEST_F(Sound, AShotOnAnIdleQueueSoundsOnTheNextTickAndLingersOneTick) {
    tune_shot();
    advance_ticks(20);
    // The eight notes take one tick each. Tick 9 finds the queue used up but leaves 825 Hz
    // sounding, and the silence follows on tick 10.
    EXPECT_EQ(machine::testing::speaker_log(), log_of({{1, 1000},
                                                       {2, 975},
                                                       {3, 950},
                                                       {4, 925},
                                                       {5, 900},
                                                       {6, 875},
                                                       {7, 850},
                                                       {8, 825},
                                                       {10, 0}}));
    EXPECT_EQ(effect_count, 0);
    EXPECT_EQ(effect_active, 0);
}

TEST_F(Sound, AnEffectPausesTheMarchWhichResumesOnTheSameNote) {
    tune_march(); // begins with its second note, 32 Hz
    advance_ticks(5);
    tune_shot();
    advance_ticks(10);
    // The shot holds ticks 6 to 13. On tick 14 the march's interrupted 40 Hz comes back, and its
    // next note, 42 Hz, follows on tick 15 where it would have been on tick 6: a delay of nine
    // ticks, eight notes and the one that ends the effect.
    EXPECT_EQ(machine::testing::speaker_log(), log_of({{1, 32},
                                                       {2, 34},
                                                       {3, 36},
                                                       {4, 38},
                                                       {5, 40},
                                                       {6, 1000},
                                                       {7, 975},
                                                       {8, 950},
                                                       {9, 925},
                                                       {10, 900},
                                                       {11, 875},
                                                       {12, 850},
                                                       {13, 825},
                                                       {14, 40},
                                                       {15, 42}}));
}

TEST_F(Sound, TheLoopKeepsTheWaitItHadLeftAcrossAnEffect) {
    tune_spider_loop(); // 5500 Hz for 21 ticks, then 6000 Hz
    advance_ticks(10);
    tune_shot();
    advance_ticks(30);
    // Without the shot 6000 Hz would come on tick 22; the effect took 9 ticks.
    EXPECT_EQ(machine::testing::speaker_log(), log_of({{1, 5500},
                                                       {11, 1000},
                                                       {12, 975},
                                                       {13, 950},
                                                       {14, 925},
                                                       {15, 900},
                                                       {16, 875},
                                                       {17, 850},
                                                       {18, 825},
                                                       {19, 5500},
                                                       {31, 6000}}));
}

TEST_F(Sound, StoppingTheLoopDuringAnEffectLetsTheEffectFinishThenSilence) {
    tune_march();
    advance_ticks(5);
    tune_shot();
    stop_loop();
    // Longer than the 311 ticks of the march's whole round, so a loop that was still running would
    // be heard.
    advance_ticks(400);
    EXPECT_EQ(machine::testing::speaker_log(), log_of({{1, 32},
                                                       {2, 34},
                                                       {3, 36},
                                                       {4, 38},
                                                       {5, 40},
                                                       {6, 1000},
                                                       {7, 975},
                                                       {8, 950},
                                                       {9, 925},
                                                       {10, 900},
                                                       {11, 875},
                                                       {12, 850},
                                                       {13, 825},
                                                       {15, 0}}));
}

TEST_F(Sound, ANewLoopStartsWhenTheOldNotesWaitHasRunOut) {
    tune_march();
    advance_ticks(100); // in the march's 250-tick rest since tick 60
    tune_spider_loop();
    // The rest begins on tick 60 and lasts 251 ticks, a note taking its duration plus one, so the
    // spider loop is first heard on tick 311. It opens with its second note, 5500 Hz, just as the
    // march does.
    advance_ticks(215);
    std::string log = machine::testing::speaker_log();
    std::string tail = log_of({{60, 0}, {311, 5500}});
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

TEST_F(Sound, BelowNineteenHertzIsARest) {
    play_note(1000, 0);
    play_note(18, 2);
    play_note(19, 0);
    play_note(0, 1);
    // The 18 Hz note is silent but keeps its time: duration 2 makes it last ticks 2 to 4, and 19
    // Hz sounds on tick 5. The rest written as 0 starts on tick 6.
    advance_ticks(3);
    EXPECT_EQ(machine::speaker_frequency(), 0u);
    advance_ticks(2);
    EXPECT_EQ(machine::speaker_frequency(), 19u); // divisor 62798
    advance_ticks(10);
    EXPECT_EQ(machine::testing::speaker_log(), log_of({{1, 1000}, {2, 0}, {5, 19}, {6, 0}}));
}

TEST_F(Sound, WithSoundOffNotesWaitAndPlayWhenItComesBack) {
    // Has to follow install_timer, which turns the sound on.
    sound_enabled = 0;
    tune_shot();
    advance_ticks(50);
    EXPECT_EQ(machine::testing::speaker_log(), "");
    EXPECT_EQ(effect_count, 8);
    // The position has not moved in 50 ticks, so no note is lost and the shot starts from its
    // first one on tick 51.
    EXPECT_EQ(effect_pos, 0);
    sound_enabled = 1;
    advance_ticks(20);
    EXPECT_EQ(machine::testing::speaker_log(), log_of({{51, 1000},
                                                       {52, 975},
                                                       {53, 950},
                                                       {54, 925},
                                                       {55, 900},
                                                       {56, 875},
                                                       {57, 850},
                                                       {58, 825},
                                                       {60, 0}}));
}

TEST_F(Sound, AFullQueueDropsTheNote) {
    restore_timer(); // nothing plays while the queues fill
    for (int i = 0; i < queue_notes; ++i) {
        ASSERT_EQ(play_note(uint16_t(100 + i), 0), 0);
        ASSERT_EQ(loop_note(uint16_t(100 + i), 0), 0);
    }
    effect_active = 0; // to see that a dropped note changes nothing
    EXPECT_EQ(play_note(999, 7), -1);
    EXPECT_EQ(loop_note(999, 7), -1);
    EXPECT_EQ(effect_count, queue_notes);
    EXPECT_EQ(loop_count, queue_notes);
    EXPECT_EQ(effect_active, 0);
    // The last slot still holds the last note accepted, so the refused one did not overwrite it.
    EXPECT_EQ(effect_queue[queue_notes - 1].frequency, 100 + queue_notes - 1);
}

struct Queued {
    int notes = 0;
    int ticks = 0; // each note sounds for its duration + 1
    uint16_t first = 0, last = 0, lowest = 0xFFFF, highest = 0;
};

// Condenses a queue into the figures the tune table lists. For an empty queue first, last and
// highest stay 0 and lowest stays at 0xFFFF, so lowest means something only when there are notes.
Queued summary(const Note* queue, int count) {
    Queued q;
    q.notes = count;
    for (int i = 0; i < count; ++i) {
        q.ticks += queue[i].duration + 1;
        q.lowest = std::min(q.lowest, queue[i].frequency);
        q.highest = std::max(q.highest, queue[i].frequency);
    }
    if (count > 0) {
        q.first = queue[0].frequency;
        q.last = queue[count - 1].frequency;
    }
    return q;
}

struct TuneCase {
    const char* name;
    void (*start)();
    bool loops;
    bool random; // first and last are then not checked; lowest and highest are bounds
    Queued want;
};

// The inner figures are notes, ticks, first, last, lowest and highest, in the order of Queued. The
// player's death, for example, is 100 notes of duration 5, which makes 600 ticks. The three loops
// end in a rest, hence their last and lowest of 0.
const TuneCase tune_cases[] = {
    {"shot", tune_shot, false, false, {8, 8, 1000, 825, 825, 1000}},
    {"mushroom_hit", tune_mushroom_hit, false, false, {8, 8, 400, 680, 400, 680}},
    {"player_death", tune_player_death, false, false, {100, 600, 1000, 1500, 1000, 1500}},
    {"mosquito_drop", tune_mosquito_drop, false, false, {112, 112, 20, 395, 20, 395}},
    {"earwig", tune_earwig, false, false, {250, 250, 1000, 996, 500, 1000}},
    {"worm", tune_worm, false, false, {160, 320, 600, 5, 5, 995}},
    {"extra_man", tune_extra_man, false, false, {9, 1209, 100, 500, 100, 500}},
    {"march", tune_march, true, false, {61, 311, 30, 0, 0, 90}},
    {"spider_loop", tune_spider_loop, true, false, {12, 312, 5000, 0, 0, 7500}},
    {"beetle_loop", tune_beetle_loop, true, false, {51, 101, 200, 0, 0, 298}},
    {"segment_hit", tune_segment_hit, false, true, {100, 100, 0, 0, 0, 499}},
    {"spider_hit", tune_spider_hit, false, true, {99, 297, 0, 0, 20, 2000}},
    {"mosquito_hit", tune_mosquito_hit, false, true, {50, 100, 0, 0, 0, 799}},
    {"beetle_hit", tune_beetle_hit, false, true, {150, 150, 0, 0, 500, 2000}},
};

TEST_F(Sound, EveryTuneQueuesItsNotes) {
    restore_timer();
    for (const TuneCase& tune : tune_cases) {
        SCOPED_TRACE(tune.name);
        quiet_sound();
        // An arbitrary mark, set after the reset. A tune that cleared it would cut short the note
        // still sounding when one loop replaces another.
        loop_wait = 17;
        tune.start();
        Queued got =
            tune.loops ? summary(loop_queue, loop_count) : summary(effect_queue, effect_count);
        EXPECT_EQ(got.notes, tune.want.notes);
        EXPECT_EQ(got.ticks, tune.want.ticks);
        if (tune.random) {
            EXPECT_GE(got.lowest, tune.want.lowest);
            EXPECT_LE(got.highest, tune.want.highest);
        } else {
            EXPECT_EQ(got.first, tune.want.first);
            EXPECT_EQ(got.last, tune.want.last);
            EXPECT_EQ(got.lowest, tune.want.lowest);
            EXPECT_EQ(got.highest, tune.want.highest);
        }
        // Each tune keeps to its own queue; a loop leaves the wait it finds.
        EXPECT_EQ(tune.loops ? effect_count : loop_count, 0);
        EXPECT_EQ(tune.loops ? loop_active : effect_active, 1);
        EXPECT_EQ(loop_wait, 17);
    }
}

TEST_F(Sound, TheSpiderHitFallsTowardsItsLowerBound) {
    restore_timer();
    tune_spider_hit();
    for (int i = 0; i < effect_count; ++i) {
        // The ceiling drops by 20 with each note, from 2000 for note 0 to 40 for note 98, the
        // last.
        EXPECT_LE(effect_queue[i].frequency, 2000 - 20 * i) << "note " << i;
        EXPECT_EQ(effect_queue[i].duration, 2);
    }
}

} // namespace

namespace {

TEST(SoundQueues, MemoryThatCannotBeHadEndsTheProgramBeforeAnyNoteIsWritten) {
    machine::testing::reset_machine();
    // The queues are shared with the other tests, so the pointers are kept here and put back at
    // the end.
    Note* effects = effect_queue;
    Note* loop = loop_queue;
    // The number picks the request that is refused. With 2 the first queue has already been
    // obtained, and both pointers must still end up null, so that no half-made pair is left.
    for (int failing : {1, 2}) {
        machine::testing::fail_allocation(failing);
        try {
            alloc_sound_queues();
            ADD_FAILURE() << "the allocation did not fail";
        } catch (const machine::ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(effect_queue, nullptr);
        EXPECT_EQ(loop_queue, nullptr);
    }
    // Switch the failure off again, or a later allocation elsewhere would be refused.
    machine::testing::fail_allocation(0);
    effect_queue = effects;
    loop_queue = loop;
}

} // namespace
