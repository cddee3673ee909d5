// The settings file: reading it line by line, writing it the first time, changing a key.
#include "machine/front/settings.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "machine/front/mouse_speed.h"

namespace machine::front {
namespace {

// The result is a view into the caller's text, so it lasts only as long as that text does. A '\r'
// is dropped at the end alone, which lets a file with CRLF line ends read like one without.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole of `s` must be the number: from_chars stops at the first character it can't use, so
// "1.5x" leaves `p` short of `end` and fails. `out` may already be written when this returns false
// (as with "inf"), so callers pass a scratch variable, not a setting.
bool parse_number(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // "nan" reads as a number too, and no range holds it or leaves it out.
    return ec == std::errc() && p == end && std::isfinite(out);
}

// As strict as parse_number: "12.5" stops at the dot and fails, and a number too big for an int
// comes back as an error in `ec`, not wrapped round.
bool parse_whole(std::string_view s, int& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

bool parse_yes_no(std::string_view s, bool& out) {
    std::string v(s);
    // The cast matters: tolower on a negative char, such as a byte of UTF-8 where char is signed,
    // is undefined.
    for (char& c : v)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The comma assigns `out` first and then returns true; a word in neither list leaves `out` as
    // it was.
    if (v == "yes" || v == "true" || v == "on" || v == "1") return out = true, true;
    if (v == "no" || v == "false" || v == "off" || v == "0") return out = false, true;
    return false;
}

constexpr int smallest_window_w = 320, smallest_window_h = 240, largest_window = 16384;

// "1280x960" splits at the first small x into 1280 and 960; "1280x960x2" fails because "960x2" is
// no whole number, and so does "1280 x 960", since the halves are not trimmed. "auto" is stored as
// 0 by 0, which the size limits keep apart from any typed size.
bool parse_size(std::string_view s, int& w, int& h) {
    if (s == "auto") return w = h = 0, true;
    size_t x = s.find('x');
    if (x == std::string_view::npos) return false;
    int a = 0, b = 0;
    if (!parse_whole(s.substr(0, x), a) || !parse_whole(s.substr(x + 1), b)) return false;
    if (a < smallest_window_w || b < smallest_window_h || a > largest_window || b > largest_window)
        return false;
    // Written only once both halves have passed, so a bad size never leaves a new width beside an
    // old height.
    w = a;
    h = b;
    return true;
}

struct Key {
    const char* name;
    const char* expected; // what a good value is, for the message
    const char* comment;  // above the key in the file written the first time
};

// The order here is the order in the file written the first time. A key added here also needs its
// own branch in default_value and in apply: both take any name they don't test for as window_size.
constexpr Key keys[] = {
    {"mouse_speed", "a number from 0.1 to 10",
     "# How fast the mouse steers the shooter. At 1 the shooter's target moves under your\n"
     "# hand as the pointer does on the title screen at the window's size; 2 is twice as\n"
     "# fast. [ and ] change it while you play (from 0.1 to 10) and keep it here.\n"},
    {"pad_speed", "a number from 0.1 to 1",
     "# A gamepad's stick pushed all the way, or its D-pad (and the arrow keys), steers at\n"
     "# this share of the shooter's own top speed (about 420 pixels a second): 0.1 to 1.\n"},
    {"pad_dead_zone", "a number from 0 to 0.9",
     "# The middle of the stick that does nothing, as a share of its travel: 0 to 0.9.\n"},
    {"volume", "a whole number from 0 to 100",
     "# The loudness of the speaker's sound: 0 (silent) to 100.\n"},
    {"fullscreen", "yes or no",
     "# Start in fullscreen (Alt+Enter switches while you play): yes or no.\n"},
    {"window_size", "auto or WIDTHxHEIGHT, at least 320x240",
     "# The window's size at the start, as WIDTHxHEIGHT (such as 1280x960), or auto for\n"
     "# about three times the picture.\n"},
};

// The text must be one that apply accepts, since parse_settings feeds it back to restore a
// default. speed_text keeps two decimals, so a default speed finer than that would come back
// rounded.
std::string default_value(const Settings& d, std::string_view key) {
    if (key == "mouse_speed") return speed_text(d.mouse_speed);
    if (key == "pad_speed") return speed_text(d.pad_speed);
    if (key == "pad_dead_zone") return speed_text(d.pad_dead_zone);
    if (key == "volume") return std::to_string(d.volume);
    if (key == "fullscreen") return d.fullscreen ? "yes" : "no";
    if (d.window_width == 0) return "auto";
    return std::to_string(d.window_width) + "x" + std::to_string(d.window_height);
}

// Sets `key` from `value`; false when the value is not good for it.
bool apply(Settings& s, std::string_view key, std::string_view value) {
    // Numbers land in a local first, so a value that fails to parse or is out of range leaves the
    // setting untouched.
    double v = 0;
    if (key == "mouse_speed") {
        // The parse has to come first: the range tests run only when it succeeded.
        if (!parse_number(value, v) || v < lowest_mouse_speed || v > highest_mouse_speed)
            return false;
        s.mouse_speed = v;
    } else if (key == "pad_speed") {
        if (!parse_number(value, v) || v < 0.1 || v > 1) return false;
        s.pad_speed = v;
    } else if (key == "pad_dead_zone") {
        if (!parse_number(value, v) || v < 0 || v > 0.9) return false;
        s.pad_dead_zone = v;
    } else if (key == "volume") {
        int n = 0;
        if (!parse_whole(value, n) || n < 0 || n > 100) return false;
        s.volume = n;
    } else if (key == "fullscreen") {
        return parse_yes_no(value, s.fullscreen);
    } else {
        // Reached for window_size alone, as long as the caller has checked the name with find_key.
        return parse_size(value, s.window_width, s.window_height);
    }
    return true;
}

const Key* find_key(std::string_view name) {
    for (const Key& k : keys)
        if (name == k.name) return &k;
    return nullptr;
}

// The key of a line that sets one, else empty.
std::string_view key_of_line(std::string_view line) {
    // Splits a line as parse_settings does, so with_setting rewrites the very lines that would be
    // read. A commented-out "# volume = 5" yields no key and stays as it is.
    std::string_view t = trim(line);
    if (t.empty() || t.front() == '#' || t.front() == ';') return {};
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    return trim(t.substr(0, eq));
}

} // namespace

Settings parse_settings(std::string_view text, const std::string& file,
                        std::vector<std::string>& problems) {
    Settings s;
    const Settings defaults;
    // The transparent std::less<> lets find take a string_view without building a string.
    std::map<std::string, int, std::less<>> seen;
    int number = 0;
    // `number` is captured by reference, so each message carries the line being read at that
    // moment.
    auto problem = [&](const std::string& what) {
        problems.push_back(file + ":" + std::to_string(number) + ": " + what);
    };
    // The test on `number` lets an empty text through for one pass. A final newline leaves `text`
    // empty and the loop ends there, so no extra blank line is counted.
    while (!text.empty() || number == 0) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++number;
        std::string_view t = trim(line);
        if (t.empty() || t.front() == '#' || t.front() == ';') {
            if (text.empty()) break;
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string_view::npos) {
            problem("\"" + std::string(t) + "\" is not a setting (KEY = VALUE); ignored");
        } else {
            std::string_view key = trim(t.substr(0, eq));
            std::string_view value = t.substr(eq + 1);
            // A comment may follow a value: "volume = 50 # soft" is cut at the # and trimmed to
            // "50". A ; starts a comment only at the front of a line.
            size_t hash = value.find('#');
            if (hash != std::string_view::npos) value = value.substr(0, hash);
            value = trim(value);
            const Key* k = find_key(key);
            if (!k) {
                problem("unknown setting \"" + std::string(key) + "\"; ignored");
            } else {
                auto before = seen.find(key);
                if (before != seen.end())
                    problem(std::string(key) + " is set again (first on line " +
                            std::to_string(before->second) + "); this line counts");
                seen[std::string(key)] = number;
                if (!apply(s, key, value)) {
                    // An earlier line may already have changed this key, so refusing the bad value
                    // is not enough: after "volume = 30" and then "volume = 999", the volume goes
                    // back to 100, not 30.
                    apply(s, key, default_value(defaults, key));
                    problem(std::string(key) + ": \"" + std::string(value) + "\" is not " +
                            k->expected + "; using " + default_value(defaults, key));
                }
            }
        }
        if (text.empty()) break;
    }
    return s;
}

std::string default_settings_text() {
    const Settings d;
    std::string text = "# Snarlwyrm's settings. Lines are KEY = VALUE; a # starts a comment.\n"
                       "# A key left out, or with a value that is not good, has its default.\n";
    // Built from the same table and default_value that the reader uses, so reading this text back
    // gives the defaults without a problem reported.
    for (const Key& k : keys) {
        text += "\n";
        text += k.comment;
        text += std::string(k.name) + " = " + default_value(d, k.name) + "\n";
    }
    return text;
}

std::string with_setting(std::string_view text, std::string_view key, std::string_view value) {
    // Every line of the key: of a key set twice, the later line is the one read.
    std::string out;
    // `key` must not be empty: key_of_line returns empty for comments and blank lines, which would
    // then all be overwritten.
    bool done = false;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (key_of_line(line) == key) {
            out += std::string(key) + " = " + std::string(value) + "\n";
            done = true;
        } else {
            // The line still holds its '\r' if it had one, so untouched lines keep their ending; a
            // last line without a newline gains one.
            out += std::string(line) + "\n";
        }
    }
    if (!done) out += std::string(key) + " = " + std::string(value) + "\n";
    return out;
}

std::string settings_path(const char* xdg_config_home, const char* home) {
    // The base directory specification: a relative XDG_CONFIG_HOME is ignored.
    if (xdg_config_home && xdg_config_home[0] == '/')
        return std::string(xdg_config_home) + "/snarlwyrm/settings.ini";
    if (home && *home) return std::string(home) + "/.config/snarlwyrm/settings.ini";
    // An empty path means no file at all: load_settings then gives the defaults and save_setting
    // returns false.
    return {};
}

namespace {

bool read_file(const std::string& path, std::string& text, int& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno;
        return false;
    }
    std::ostringstream all;
    // An empty file sets the fail bit on `all`, not on `in`, so it still counts as read and gives
    // an empty text.
    all << in.rdbuf();
    if (in.bad()) {
        error = errno ? errno : EIO;
        return false;
    }
    text = all.str();
    return true;
}

bool write_file(const std::string& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::path p(path);
    // A failure here isn't tested, because opening the temporary file in the missing folder then
    // fails as well.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // A new file beside the old, then in its place: a game killed while saving leaves
    // the old file or the new, never half of one.
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        // Tested after the flush because the stream buffers: a full disk may show only when the
        // bytes are really written.
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // The inner block has closed the stream by now, so the file is complete before it takes the
    // old one's name.
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

} // namespace

Settings load_settings(const std::string& path, std::vector<std::string>& problems) {
    if (path.empty()) return Settings{};
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        if (!write_file(path, default_settings_text()))
            problems.push_back(path + ": cannot be written (" + std::strerror(errno) +
                               "); using the defaults");
        return Settings{};
    }
    // status follows symbolic links, so a link to a regular file passes. A folder or a pipe stops
    // here, before an open that could wait on the pipe for a writer.
    if (status.type() != std::filesystem::file_type::regular) {
        problems.push_back(path + ": not a regular file; using the defaults");
        return Settings{};
    }
    std::string text;
    int error = 0;
    if (!read_file(path, text, error)) {
        problems.push_back(path + ": cannot be read (" + std::strerror(error) +
                           "); using the defaults");
        return Settings{};
    }
    return parse_settings(text, path, problems);
}

// The file is read afresh on each save, so what the player edited by hand while the game ran is
// kept. `value` is written unchecked; one that apply would refuse turns into the default at the
// next load.
bool save_setting(const std::string& path, std::string_view key, std::string_view value) {
    if (path.empty()) return false;
    std::string text;
    int error = 0;
    if (!read_file(path, text, error)) {
        if (std::filesystem::exists(path)) return false; // unreadable: left alone
        // With no file yet, the full default text is the start, so the new file has its comments
        // and with_setting replaces the key's default line instead of adding one.
        text = default_settings_text();
    }
    return write_file(path, with_setting(text, key, value));
}

} // namespace machine::front
