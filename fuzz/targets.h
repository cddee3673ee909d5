// The bodies of the fuzz targets, shared by the libFuzzer entry points and by the
// regression test that replays the seed corpus in the ordinary test build. Each returns
// "" when the input was handled soundly, or a description of the first fault seen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Decodes the bytes as a title picture into a 64000-pixel buffer with guard bytes on
// both sides, and compares the pixels with a straightforward reading of the items.
std::string check_picture(const uint8_t* data, size_t size);

// Puts the bytes in the current directory as "snarl.dat", loads the table from there,
// shows it on the 40-column text screen, inserts a score taken from the input, types a
// name into the new entry and checks the file that entry saves. Needs a current
// directory of its own; runs on the headless machine (it resets it).
std::string check_data_file(const uint8_t* data, size_t size);
// The same with "snarl.dat" the one file of a set in memory, through the same DOS calls
// (the same load, merge and replacement in one step): no host file system, no locks, and
// twice as many inputs a second.
std::string check_data_file_in_memory(const uint8_t* data, size_t size);

// Reads the bytes as a recording. Whatever it reads (all of it, or the prefix before a cut)
// must come back the same when written out again and read once more. The replay is set
// up from them as --replay does it, in a folder "replay-here" that it makes in the
// current directory (the bytes go beside it as "input.rec"): a recording refused must
// leave that folder as it was, one accepted only the recording's own two files in it.
// Needs a current directory of its own; runs on the headless machine (it resets it).
std::string check_recording(const uint8_t* data, size_t size);

// As check_recording, and then the game of a recording that is set up is played as
// --replay plays it, up to `replay_seconds` of machine time, in a process of its own (a
// fresh game, as the program starts): it must end by itself, be stopped at that bound or
// at the recording's own limit, and never crash. What it costs is the fuzzer's -timeout's
// to catch.
constexpr double replay_seconds = 10;
std::string check_recording_replay(const uint8_t* data, size_t size);

} // namespace fuzz
