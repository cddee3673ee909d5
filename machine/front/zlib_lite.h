// zlib streams without zlib, for the page: writing in stored blocks (a recording's
// files are a few kilobytes), reading any stream a zlib wrote (stored, fixed and dynamic
// Huffman blocks), in the manner of zlib's own small reference decoder. Every length is
// checked against the input and against the size expected, so a damaged stream is
// refused. Used by machine/web/zlib_stream.cpp; no SDL and no browser here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace machine::front::zlib_lite {

// Both sums are reduced after every byte, so they stay below 65521, nothing overflows, and b fits
// in the upper half of the result. Empty input gives 1, since a starts at 1.
inline uint32_t adler32(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

constexpr int max_bits = 15;

// A code in canonical form: count[n] is how many symbols have codes of n bits, and symbol lists
// the symbols by code length, then by value. The codes themselves are not stored, because decode()
// works them out from the counts. 288 entries hold the largest alphabet, the literals and lengths
// of a fixed block.
struct Huffman {
    uint16_t count[max_bits + 1] = {};
    uint16_t symbol[288] = {};
};

// A canonical code from its code lengths; false for an over-subscribed set.
inline bool build(Huffman& h, const uint8_t* lengths, int n) {
    for (int b = 0; b <= max_bits; ++b)
        h.count[b] = 0;
    for (int s = 0; s < n; ++s)
        ++h.count[lengths[s]];
    // With all counts from 1 up at zero, decode() finds no match and returns -1, so a block of
    // literals alone may come with an empty distance code.
    if (h.count[0] == n) return true; // no codes: fine until one is used
    // left is the number of codes still free at each length. It doubles with each added bit and
    // drops by the codes used. Lengths {2, 1, 3, 3} give 1, 1, 0, a full set; three codes of one
    // bit would give -1 and are refused. A set that leaves codes free is accepted, which the fixed
    // distance code needs with its 30 of 32.
    int left = 1;
    for (int b = 1; b <= max_bits; ++b) {
        left = (left << 1) - h.count[b];
        if (left < 0) return false;
    }
    // offsets[b] is where the symbols of length b begin in the table. For lengths {2, 1, 3, 3} the
    // offsets are 0, 1, 2 and the table becomes 1, 0, 2, 3. Symbols of length zero have no code
    // and are left out.
    uint16_t offsets[max_bits + 1];
    offsets[1] = 0;
    for (int b = 1; b < max_bits; ++b)
        offsets[b + 1] = uint16_t(offsets[b] + h.count[b]);
    for (int s = 0; s < n; ++s)
        if (lengths[s]) h.symbol[offsets[lengths[s]]++] = uint16_t(s);
    return true;
}

// Decodes one stream: failed_ is not cleared again, so each stream needs a new object. The input
// is held by reference and must outlive it. Output goes straight into the caller's string, which
// also serves as the window for back references.
class Inflater {
  public:
    Inflater(const std::string& in, size_t limit) : in_(in), limit_(limit) {}

    // Expects out to be empty, as uncompress() leaves it: the check value is computed over the
    // whole string, and distances may reach back to its start. On failure out keeps what was
    // decoded so far.
    bool run(std::string& out) {
        out_ = &out;
        // Two header bytes and four of check value are the least a stream can have.
        if (in_.size() < 6) return false;
        auto cmf = uint8_t(in_[0]), flg = uint8_t(in_[1]);
        // The method must be deflate, the window at most 32K, and the two bytes read as one
        // big-endian number a multiple of 31. A stream that asks for a preset dictionary is
        // refused, as there is none to give it.
        if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 32))
            return false;
        at_ = 2;
        bool last = false;
        while (!last) {
            int bfinal = bits(1), type = bits(2);
            if (failed_) return false;
            last = bfinal == 1;
            // Type 3 is reserved and counts as damage.
            bool ok = type == 0 ? stored() : type == 1 ? fixed() : type == 2 ? dynamic() : false;
            if (!ok || failed_) return false;
        }
        // The check value follows, on a byte boundary.
        bit_count_ = 0;
        if (at_ + 4 > in_.size()) return false;
        uint32_t check = 0;
        for (int i = 0; i < 4; ++i)
            check = check << 8 | uint8_t(in_[at_++]);
        return check == adler32(out);
    }

  private:
    // Takes bits from the low end of each byte. A byte of 0x03 gives bits(1) = 1 and then bits(2)
    // = 1, a last block of the fixed kind, with five bits kept for the next call. At the end of
    // the input it returns 0, which is also a valid value, so callers must look at failed_ before
    // they trust a result. A need of 0 reads nothing and gives 0.
    int bits(int need) {
        uint32_t v = bit_buffer_;
        while (bit_count_ < need) {
            if (at_ >= in_.size()) {
                failed_ = true;
                return 0;
            }
            v |= uint32_t(uint8_t(in_[at_++])) << bit_count_;
            bit_count_ += 8;
        }
        bit_buffer_ = v >> need;
        bit_count_ -= need;
        return int(v & ((1u << need) - 1));
    }

    bool put(char c) {
        if (out_->size() >= limit_) return false;
        *out_ += c;
        return true;
    }

    // Stored data starts on a byte boundary. bits() fetches a byte only when it needs one, so what
    // is dropped here is just the rest of the current byte and at_ already points at the length.
    bool stored() {
        bit_buffer_ = 0;
        bit_count_ = 0;
        if (at_ + 4 > in_.size()) return false;
        unsigned len = uint8_t(in_[at_]) | uint8_t(in_[at_ + 1]) << 8;
        unsigned nlen = uint8_t(in_[at_ + 2]) | uint8_t(in_[at_ + 3]) << 8;
        at_ += 4;
        // The length is followed by its complement. Both this and the room left in the input are
        // checked before anything is copied.
        if (len != (~nlen & 0xFFFF) || at_ + len > in_.size()) return false;
        if (out_->size() + len > limit_) return false;
        out_->append(in_, at_, len);
        at_ += len;
        return true;
    }

    // Huffman codes arrive highest bit first, so the code is built one bit at a time. first is the
    // first code of the current length and index the place of its symbol in the table. With
    // lengths {2, 1, 3, 3}, the bits 1, 0 miss at length 1, where only code 0 exists; at length 2
    // code and first are both 2 and index is 1, giving symbol 0. Returns -1 when the input ends or
    // no code matches within 15 bits.
    int decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= max_bits; ++len) {
            code |= bits(1);
            if (failed_) return -1;
            int count = h.count[len];
            if (code - count < first) return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }

    bool codes(const Huffman& lengths, const Huffman& distances) {
        static const uint16_t length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const uint16_t distance_base[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const uint8_t distance_extra[30] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                   4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                   9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int symbol = decode(lengths);
            if (symbol < 0) return false;
            if (symbol < 256) {
                if (!put(char(symbol))) return false;
                continue;
            }
            if (symbol == 256) return true;
            // Symbols from 257 up are lengths: a base plus extra bits. Symbol 266 becomes index 9,
            // base 13 with one extra bit, so 13 or 14. The fixed code can also yield 286 and 287,
            // which have no entry in the tables and are refused.
            symbol -= 257;
            if (symbol >= 29) return false;
            size_t len = length_base[symbol] + size_t(bits(length_extra[symbol]));
            int d = decode(distances);
            if (d < 0 || d >= 30) return false;
            size_t distance = distance_base[d] + size_t(bits(distance_extra[d]));
            // A distance past the start of the output would read outside the string.
            if (failed_ || distance > out_->size()) return false;
            // Copied byte by byte because the source may overlap what is being written: distance 1
            // and length 5 repeat the last byte five times. The output grows with each put(), so
            // size minus distance moves along with it.
            for (size_t i = 0; i < len; ++i)
                if (!put((*out_)[out_->size() - distance])) return false;
        }
    }

    // The lengths are set by the deflate format, so the results of build() need no check.
    bool fixed() {
        uint8_t lengths[288 + 30];
        int s = 0;
        for (; s < 144; ++s)
            lengths[s] = 8;
        for (; s < 256; ++s)
            lengths[s] = 9;
        for (; s < 280; ++s)
            lengths[s] = 7;
        for (; s < 288; ++s)
            lengths[s] = 8;
        for (; s < 288 + 30; ++s)
            lengths[s] = 5;
        Huffman l, d;
        build(l, lengths, 288);
        build(d, lengths + 288, 30);
        return codes(l, d);
    }

    bool dynamic() {
        static const uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
        // The three counts must be read in this order. Their limits keep nlen + ndist at 316 or
        // less, within the 320 entries of lengths.
        int nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
        if (failed_ || nlen > 286 || ndist > 30) return false;
        uint8_t lengths[320] = {};
        for (int i = 0; i < ncode; ++i)
            lengths[order[i]] = uint8_t(bits(3));
        Huffman code_lengths;
        if (failed_ || !build(code_lengths, lengths, 19)) return false;
        for (int i = 0; i < 19; ++i)
            lengths[i] = 0;
        // Literal and distance lengths form one list, so a repeat may run from the first set into
        // the second. Symbol 16 repeats the previous length 3 to 6 times and needs one before it;
        // 17 and 18 write 3 to 10 and 11 to 138 zeros.
        for (int i = 0; i < nlen + ndist;) {
            int symbol = decode(code_lengths);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[i++] = uint8_t(symbol);
                continue;
            }
            int repeat = 0;
            uint8_t value = 0;
            if (symbol == 16) {
                if (i == 0) return false;
                value = lengths[i - 1];
                repeat = 3 + bits(2);
            } else if (symbol == 17) {
                repeat = 3 + bits(3);
            } else {
                repeat = 11 + bits(7);
            }
            if (failed_ || i + repeat > nlen + ndist) return false;
            while (repeat--)
                lengths[i++] = value;
        }
        if (lengths[256] == 0) return false; // no end of block
        Huffman l, d;
        if (!build(l, lengths, nlen) || !build(d, lengths + nlen, ndist)) return false;
        return codes(l, d);
    }

    const std::string& in_;
    size_t limit_;
    std::string* out_ = nullptr;
    size_t at_ = 0;
    uint32_t bit_buffer_ = 0;
    int bit_count_ = 0;
    bool failed_ = false;
};

// A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465. The
// loop runs once even for empty input, because a stream needs a last block to end it.
inline std::string compress_stored(const std::string& bytes) {
    std::string stream;
    stream.assign("\x78\x01", 2);
    size_t at = 0;
    do {
        size_t len = bytes.size() - at < 65535 ? bytes.size() - at : 65535;
        bool last = at + len == bytes.size();
        stream += char(last ? 1 : 0);
        stream += char(len & 0xFF);
        stream += char(len >> 8);
        stream += char(~len & 0xFF);
        stream += char((~len >> 8) & 0xFF);
        stream.append(bytes, at, len);
        at += len;
    } while (at < bytes.size());
    uint32_t check = adler32(bytes);
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += char((check >> shift) & 0xFF);
    return stream;
}

// size is both the limit while decoding and the exact length required at the end, so a longer or
// shorter result fails. bytes is cleared first, so it must not be the same string as stream.
inline bool uncompress(const std::string& stream, size_t size, std::string& bytes) {
    bytes.clear();
    Inflater inflater(stream, size);
    return inflater.run(bytes) && bytes.size() == size;
}

} // namespace machine::front::zlib_lite
