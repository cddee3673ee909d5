// A game set up on the headless machine for timing: the machine as the program leaves it
// when play starts, a level with its creatures brought out, and a snapshot of the whole
// game state so that every timed frame starts from the same place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The machine as play finds it: mode 0x13, the game palette, the timer hooked, the sound
// queues, a new field. Virtual time has no limit, and the speaker goes unlogged as in the
// program's own runs.
void start_machine();
void stop_machine();

// A life at this level as the game run starts one: counts, creatures reset, a new chain,
// the mouse taken for play. The shooter cannot die, so frames run on for ever.
void start_level(int16_t level_number);

// Runs frames until every live segment is on the screen; false if that never happens.
bool bring_chain_out(int max_frames);
// Places every creature in use that is not on the screen at a place of its own on the
// screen, as if it had come out there: bees, mosquitos and dragonflies falling, spiders
// in their band, beetles down the edges, earwigs and worms mid-crossing.
void bring_creatures_out();

struct CreaturesOut {
    int segments, spiders, bees, mosquitos, dragonflies, beetles, earwigs, worms;
    int total() const {
        return segments + spiders + bees + mosquitos + dragonflies + beetles + earwigs + worms;
    }
};
CreaturesOut creatures_out();
// Empty when every creature in use is out (the chain only when with_chain), else what is not.
std::string missing_creatures(bool with_chain);

// Everything a frame reads or writes in the game and its platform layer.
class Snapshot {
  public:
    void take();
    void restore() const;

  private:
    std::vector<unsigned char> bytes_;
    std::vector<uint16_t> counters_;
};

} // namespace bench
