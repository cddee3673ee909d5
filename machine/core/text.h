// Text as the machine's files and messages carry it: UTF-8 both ways, the %-escapes and
// base64 of a recording's lines, text quoted in a message with its control bytes shown,
// and JSON strings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace machine::core {

// Decodes the UTF-8 character of `s` at `i` and moves `i` past it. Bytes that are not a
// character (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a value past U+10FFFF) give -1, and `i` moves past the first of them.
int32_t next_code_point(std::string_view s, size_t& i);
// The one character that `s` is, or -1 when it is not exactly one.
int32_t single_code_point(std::string_view s);
void append_utf8(std::string& s, uint32_t code_point);

// Text quoted in a message, with control bytes shown as \xHH, so that a recording or an
// argument cannot drive the terminal the message is shown on.
std::string shown(std::string_view text);

// Every byte kept in a word without spaces: spaces, controls, '%' and bytes beyond ASCII
// as %XX, and back (false for a '%' without two hex digits).
std::string percent_escaped(std::string_view text);
bool percent_unescaped(std::string_view text, std::string& out);

std::string base64(std::string_view bytes);
bool unbase64(std::string_view text, std::string& bytes);

// A JSON string (quotes included) of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

} // namespace machine::core
