// Files of frame hashes: the screen's hash at each retrace from the first on, one a line,
// a run of equal ones as HASH*N. Written by the runner's --frame-hashes and the window's
// SNARLWYRM_FRAME_HASHES, read by the runner's --check-hashes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace machine::core {

constexpr char frame_hashes_header[] = "snarlwyrm frame-hashes 1";

// The screen's hash (render.h) folded to 32 bits: a frame in four billion could pass for
// another.
uint32_t frame_hash();

class FrameHashWriter {
  public:
    bool open(const std::string& path);
    // Writes to `out`, which close() closes (a stream in memory, say).
    bool open_stream(std::FILE* out);
    bool is_open() const { return out_ != nullptr; }
    // The screen now, at every retrace after the last one written up to `retrace`:
    // retraces passed without a look showed the same, as nothing ran in between.
    void at_retrace(uint64_t retrace);
    uint64_t last_retrace() const { return last_; }
    void close();

  private:
    void write_run();
    std::FILE* out_ = nullptr;
    uint64_t last_ = 0;
    uint32_t hash_ = 0;
    uint64_t count_ = 0;
};

} // namespace machine::core
