// Writing files of frame hashes as a run goes.
#include "machine/core/frame_hash_file.h"

#include <cinttypes>

#include "machine/core/host_system.h"
#include "machine/core/render.h"

namespace machine::core {

// Folds the screen hash to 32 bits and writes it as run-length text. at_retrace lengthens the
// current run while the hash stays the same, and otherwise writes it out and starts another. The
// latest run exists only in memory until the hash changes or close is called, so close must end
// the run.
uint32_t frame_hash() {
    uint64_t v = screen_hash();
    return uint32_t(v ^ (v >> 32));
}

bool FrameHashWriter::open(const std::string& path) {
    std::FILE* out = host_system::open_output(path, false);
    return out && open_stream(out);
}

bool FrameHashWriter::open_stream(std::FILE* out) {
    out_ = out;
    std::fprintf(out_, "%s\n# the screen at each retrace from the first on; H*N: N alike\n",
                 frame_hashes_header);
    return true;
}

void FrameHashWriter::at_retrace(uint64_t retrace) {
    if (!out_ || retrace <= last_) return;
    uint32_t hash = frame_hash();
    // With last_ at 4, a call for retrace 7 counts 3 frames, all under the present hash.
    uint64_t n = retrace - last_;
    last_ = retrace;
    if (count_ && hash == hash_) {
        count_ += n;
        return;
    }
    write_run();
    hash_ = hash;
    count_ = n;
}

void FrameHashWriter::write_run() {
    if (!out_ || count_ == 0) return;
    if (count_ == 1)
        std::fprintf(out_, "%08" PRIx32 "\n", hash_);
    else
        std::fprintf(out_, "%08" PRIx32 "*%" PRIu64 "\n", hash_, count_);
}

void FrameHashWriter::close() {
    if (!out_) return;
    write_run();
    std::fclose(out_);
    out_ = nullptr;
    count_ = 0;
}

} // namespace machine::core
