// What the recording's reader and writer share (recording_read.cpp, recording_write.cpp,
// recording.cpp): the retrace arithmetic of its times and the reading of its numbers.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/core/core.h"

namespace machine::core::recording::detail {

inline bool retrace_start(uint64_t t) {
    return retrace_start_cycles(retrace_index_at(t)) == t;
}

inline uint64_t after_retraces(uint64_t from, uint64_t k) {
    return retrace_start_cycles(retrace_index_at(from) + k);
}

// A decimal number between `lo` and `hi` that is the whole of `s`, in 64 bits whatever
// the platform's long (32 bits in the page's build).
inline bool parse_number(const std::string& s, int64_t lo, int64_t hi, int64_t& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long x = std::strtoll(s.c_str(), &end, 10);
    // Every byte is the number's: a NUL inside it ends the text strtoll sees, not the word.
    if (end != s.c_str() + s.size() || errno || x < lo || x > hi) return false;
    v = int64_t(x);
    return true;
}

} // namespace machine::core::recording::detail
