// The recording format's keys and files: the tokens of keystrokes, the game's files and
// their stored form. Its reader is recording_read.cpp, its writer recording_write.cpp.
#include "machine/core/recording.h"

#include <algorithm>

#include "machine/core/cp437.h"
#include "machine/core/recording_detail.h"
#include "machine/core/text.h"
#include "machine/core/zlib_stream.h"
#include "machine/keyboard.h"

namespace machine::core::recording {

using detail::parse_number;

namespace {
// Read in both directions, by key_token() and parse_key_token(), so a name added here works for
// both. `extended` keeps scan codes apart from characters with the same number.
const struct {
    const char* name;
    int value;
    bool extended;
} key_names[] = {{"esc", key_esc, false},    {"enter", key_enter, false},
                 {"space", ' ', false},      {"backspace", key_backspace, false},
                 {"tab", key_tab, false},    {"up", scan_up, true},
                 {"down", scan_down, true},  {"left", scan_left, true},
                 {"right", scan_right, true}};
} // namespace

// Names come first, then printable ASCII as itself, then the number: 'a' is "a", code 200 is
// "#200", and an extended code 59 without a name is "x#59".
std::string key_token(const InputEvent& key) {
    bool extended = key.kind == InputKind::extended_key;
    for (auto& n : key_names) {
        if (n.value == key.a && n.extended == extended) return n.name;
    }
    if (extended) return "x#" + std::to_string(key.a);
    // '#' is left out because it introduces a number, so it is written "#35"; space has its name,
    // as a bare one would vanish between words.
    if (key.a > ' ' && key.a < 0x7F && key.a != '#') return std::string(1, char(key.a));
    return "#" + std::to_string(key.a);
}

bool parse_key_token(const std::string& k, InputEvent& e) {
    for (auto& n : key_names) {
        if (k == n.name) {
            e.kind = n.extended ? InputKind::extended_key : InputKind::key;
            e.a = n.value;
            return true;
        }
    }
    int64_t v = 0;
    if (k.size() > 2 && k.compare(0, 2, "x#") == 0) {
        if (!parse_number(k.substr(2), 0, 255, v)) return false;
        e.kind = InputKind::extended_key;
        e.a = int(v);
        return true;
    }
    e.kind = InputKind::key;
    if (k.size() > 1 && k[0] == '#') {
        if (!parse_number(k.substr(1), 0, 255, v)) return false;
        e.a = int(v);
        return true;
    }
    int32_t u = single_code_point(k);
    int b = u < 0 ? -1 : cp437_from_unicode(uint32_t(u));
    if (b < 0) return false;
    e.a = b;
    return true;
}

std::string pack(const std::string& bytes) {
    std::string packed;
    return zlib_compress(bytes, packed) ? core::base64(packed) : "";
}

bool unpack(const std::string& text, size_t size, std::string& bytes) {
    size_t largest = 0;
    for (const GameFile& f : game_files)
        largest = std::max(largest, f.largest);
    if (size > largest) return false;
    std::string packed;
    return core::unbase64(text, packed) && zlib_uncompress(packed, size, bytes);
}

// The pointer is into the game_files table, not owned by the caller; null when the name is not
// there.
const GameFile* game_file(std::string_view name) {
    for (const GameFile& f : game_files)
        if (name == f.name) return &f;
    return nullptr;
}

} // namespace machine::core::recording
