// The zlib streams that a recording keeps its files in (RFC 1950 over RFC 1951). The
// native builds use zlib itself (zlib_stream.cpp); the page, which has no zlib, its own
// (machine/web/zlib_stream.cpp).
#pragma once
#include <cstddef>
#include <string>

namespace machine::core {

// `bytes` as a zlib stream; false when it cannot be made.
bool zlib_compress(const std::string& bytes, std::string& stream);
// A zlib stream back to its bytes, which must be exactly `size` long; false for a
// damaged stream or one of another length.
bool zlib_uncompress(const std::string& stream, size_t size, std::string& bytes);

} // namespace machine::core
