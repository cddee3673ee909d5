// The recording's zlib streams through zlib, at its best compression.
#include "machine/core/zlib_stream.h"

#include <zlib.h>

namespace machine::core {

bool zlib_compress(const std::string& bytes, std::string& stream) {
    uLongf size = compressBound(uLong(bytes.size()));
    stream.assign(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    stream.resize(size);
    return true;
}

bool zlib_uncompress(const std::string& stream, size_t size, std::string& bytes) {
    // A byte more than the size: a stream that holds more does not fit and fails.
    bytes.assign(size + 1, '\0');
    uLongf got = uLongf(bytes.size());
    if (uncompress(reinterpret_cast<Bytef*>(bytes.data()), &got,
                   reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size())) != Z_OK ||
        got != size)
        return false;
    bytes.resize(size);
    return true;
}

} // namespace machine::core
