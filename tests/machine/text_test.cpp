// The machine's text helpers: UTF-8, %-escapes, base64, quoted text and JSON strings.
#include "machine/core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace machine::core;

// Every code point of `s` (-1 for each byte that is not one) and where each ended.
std::string decoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        int32_t u = next_code_point(s, i);
        out += std::to_string(u) + "@" + std::to_string(i) + " ";
    }
    return out;
}

TEST(Text, UtfEightIsDecodedStrictly) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* decoded;
    } cases[] = {
        {"ASCII", "a~", "97@1 126@2 "},
        {"two bytes", "\xC3\xA9", "233@2 "},
        {"three bytes", "\xE2\x82\xAC", "8364@3 "},
        {"four bytes", "\xF0\x9F\x98\x80", "128512@4 "},
        {"a stray continuation byte", "\x80" "a", "-1@1 97@2 "},
        {"cut short", "\xC3", "-1@1 "},
        {"cut short before a letter", "\xE2\x82" "a", "-1@1 -1@2 97@3 "},
        {"overlong", "\xC1\x81", "-1@1 -1@2 "},
        {"overlong in three", "\xE0\x80\xAF", "-1@1 -1@2 -1@3 "},
        {"a surrogate", "\xED\xA0\x80", "-1@1 -1@2 -1@3 "},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "-1@1 -1@2 -1@3 -1@4 "},
        {"a byte no character starts", "\xFF", "-1@1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.bytes), c.decoded) << c.what;
    EXPECT_EQ(single_code_point("\xC3\xA9"), 233);
    EXPECT_EQ(single_code_point("ab"), -1);
    EXPECT_EQ(single_code_point(""), -1);
    for (uint32_t u : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) {
        std::string s;
        append_utf8(s, u);
        EXPECT_EQ(single_code_point(s), int32_t(u)) << u;
    }
}

TEST(Text, EscapesReadBackAsWritten) {
    std::string every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    std::string back;
    std::string escaped = percent_escaped(every);
    EXPECT_EQ(escaped.find_first_of(" \t\n\x7F\x80"), std::string::npos);
    ASSERT_TRUE(percent_unescaped(escaped, back));
    EXPECT_EQ(back, every);
    EXPECT_FALSE(percent_unescaped("50%", back));
    EXPECT_FALSE(percent_unescaped("%G0", back));
    for (size_t n = 0; n < 7; ++n) {
        std::string part = every.substr(250 - n, n);
        ASSERT_TRUE(unbase64(base64(part), back)) << n;
        EXPECT_EQ(back, part);
    }
    EXPECT_EQ(base64("snarl"), "c25hcmw=");
    EXPECT_FALSE(unbase64("c25hcmw", back)) << "not a multiple of four";
    EXPECT_FALSE(unbase64("c2=hcmw=", back)) << "padding inside";
}

TEST(Text, QuotedAndJsonTextCarryNoControlBytes) {
    EXPECT_EQ(shown("a\x1b]2;x\a\x7F" "b"), "a\\x1B]2;x\\x07\\x7Fb");
    EXPECT_EQ(json_string("say \"hi\"\\ \n\x01 \xC3\xA9"), "\"say \\\"hi\\\"\\\\ \\u000A\\u0001 \xC3\xA9\"");
    EXPECT_EQ(json_string("\xFF" "a"), "\"\xEF\xBF\xBD" "a\"") << "not UTF-8: U+FFFD";
}

} // namespace
