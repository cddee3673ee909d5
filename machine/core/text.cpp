// UTF-8, %-escapes, base64, quoted text and JSON strings.
#include "machine/core/text.h"

#include <cstdio>
#include <cstring>

namespace machine::core {

int32_t next_code_point(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = byte(i++);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0 || i + size_t(extra) > s.size()) return -1;
    uint32_t u = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if ((byte(i + size_t(k)) & 0xC0) != 0x80) return -1;
        u = u << 6 | (byte(i + size_t(k)) & 0x3F);
    }
    static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (u < least[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return -1;
    i += size_t(extra);
    return int32_t(u);
}

int32_t single_code_point(std::string_view s) {
    if (s.empty()) return -1;
    size_t i = 0;
    int32_t u = next_code_point(s, i);
    return i == s.size() ? u : -1;
}

void append_utf8(std::string& s, uint32_t u) {
    if (u < 0x80) {
        s += char(u);
    } else if (u < 0x800) {
        s += char(0xC0 | u >> 6);
        s += char(0x80 | (u & 63));
    } else if (u < 0x10000) {
        s += char(0xE0 | u >> 12);
        s += char(0x80 | ((u >> 6) & 63));
        s += char(0x80 | (u & 63));
    } else {
        s += char(0xF0 | u >> 18);
        s += char(0x80 | ((u >> 12) & 63));
        s += char(0x80 | ((u >> 6) & 63));
        s += char(0x80 | (u & 63));
    }
}

std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        uint8_t b = uint8_t(c);
        if (b < ' ' || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

const char hex_digits[] = "0123456789ABCDEF";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

const char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string percent_escaped(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c <= ' ' || c == '%' || c >= 0x7F) {
            out += '%';
            out += hex_digits[c >> 4];
            out += hex_digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

bool percent_unescaped(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return false;
        int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi << 4 | lo);
        i += 2;
    }
    return true;
}

std::string base64(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16;
        if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
        if (i + 2 < in.size()) v |= uint8_t(in[i + 2]);
        out += base64_digits[v >> 18];
        out += base64_digits[(v >> 12) & 63];
        out += i + 1 < in.size() ? base64_digits[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? base64_digits[v & 63] : '=';
    }
    return out;
}

bool unbase64(std::string_view in, std::string& out) {
    if (in.size() % 4 != 0) return false;
    out.clear();
    out.reserve(in.size() / 4 * 3);
    for (size_t i = 0; i < in.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = in[i + k];
            const char* p = c ? std::strchr(base64_digits, c) : nullptr;
            if (c == '=' && i + 4 == in.size() && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            if (!p || pad) return false;
            v = v << 6 | uint32_t(p - base64_digits);
        }
        out += char(v >> 16);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return true;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        int32_t u = next_code_point(text, i);
        if (u < 0) u = 0xFFFD;
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(u));
            out += escape;
        } else {
            append_utf8(out, uint32_t(u));
        }
    }
    return out + "\"";
}

} // namespace machine::core
