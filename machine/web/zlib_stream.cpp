// The recording's zlib streams in the page, which has no zlib (front/zlib_lite.h).
#include "machine/core/zlib_stream.h"

#include "machine/front/zlib_lite.h"

namespace machine::core {

bool zlib_compress(const std::string& bytes, std::string& stream) {
    stream = front::zlib_lite::compress_stored(bytes);
    return true;
}

bool zlib_uncompress(const std::string& stream, size_t size, std::string& bytes) {
    return front::zlib_lite::uncompress(stream, size, bytes);
}

} // namespace machine::core
