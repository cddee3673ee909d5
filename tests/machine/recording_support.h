// A recording written in the test as the window writes one: the header, then batches of
// events let in together, each flushed.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "machine/core/recording.h"

namespace recording_test {

using Batches = std::vector<std::vector<machine::core::InputEvent>>;

// The text of the recording; with `end`, the end line at that time with status 0.
inline std::string write(const machine::core::recording::Header& header, const Batches& batches,
                         std::optional<uint64_t> end) {
    std::FILE* f = std::tmpfile();
    machine::core::recording::Writer w(f);
    w.header(header);
    for (const auto& batch : batches) {
        for (const auto& e : batch)
            w.event(e);
        w.flush();
    }
    if (end) w.end(*end, 0);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

} // namespace recording_test
