// The whole-file calls, on the host's own open, read and replace.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "machine/core/host_files.h"

namespace machine::core::host_files {
namespace {

bool failed(Failure& why, int error, std::string words) {
    why.error = error;
    why.words = std::move(words);
    return false;
}

// Up to `count` bytes from the start of an open file.
bool read_up_to(int handle, size_t count, std::string& bytes, Failure& why) {
    char buffer[65536];
    while (bytes.size() < count) {
        long n = read(handle, buffer, std::min(sizeof buffer, count - bytes.size()), why);
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(buffer, size_t(n));
    }
    return true;
}

} // namespace

bool read_whole(const std::string& path, size_t largest, std::string& bytes, Failure& why,
                Links links) {
    bytes.clear();
    int handle = open(path, Access::read, links, why);
    if (handle < 0) return false;
    auto too_large = [&] {
        return failed(why, EFBIG, "Larger than " + std::to_string(largest) + " bytes");
    };
    int64_t length = size(handle);
    bool ok = length < 0 || uint64_t(length) <= largest || too_large();
    // One byte past the bound shows a file that grew beyond it.
    ok = ok && read_up_to(handle, largest < SIZE_MAX ? largest + 1 : largest, bytes, why);
    ok = ok && (bytes.size() <= largest || too_large());
    // Fewer bytes than it had when it was opened: another program cut it meanwhile.
    ok = ok && (length < 0 || bytes.size() >= uint64_t(length) ||
                failed(why, EAGAIN, "The file was cut short while it was read"));
    close(handle);
    if (!ok) bytes.clear();
    return ok;
}

bool read_start(const std::string& path, size_t count, std::string& bytes, Failure& why,
                Links links) {
    bytes.clear();
    int handle = open(path, Access::read, links, why);
    if (handle < 0) return false;
    bool ok = read_up_to(handle, count, bytes, why);
    close(handle);
    if (!ok) bytes.clear();
    return ok;
}

bool write_whole(const std::string& path, std::string_view bytes, Target target, Failure& why) {
    Staged staged;
    if (!stage(path, target, staged, why)) return false;
    if (write(staged.handle, bytes.data(), bytes.size()) != long(bytes.size())) {
        int error = errno;
        discard(staged);
        return failed(why, error ? error : EIO, std::strerror(error ? error : EIO));
    }
    return place(staged, false, why) == Placed::yes;
}

} // namespace machine::core::host_files
