// The window's settings file: reading it line by line, writing it the first time, changing
// a key.
#include "machine/sdl/settings_file.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "machine/core/host_files.h"
#include "machine/core/text.h"
#include "machine/front/mouse_speed.h"

namespace machine::sdl {
namespace {

using front::highest_mouse_speed;
using front::lowest_mouse_speed;
using front::speed_text;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parse_number(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // "nan" reads as a number too, and no range holds it or leaves it out.
    return ec == std::errc() && p == end && std::isfinite(out);
}

bool parse_whole(std::string_view s, int& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

bool parse_yes_no(std::string_view s, bool& out) {
    std::string v(s);
    for (char& c : v)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (v == "yes" || v == "true" || v == "on" || v == "1") return out = true, true;
    if (v == "no" || v == "false" || v == "off" || v == "0") return out = false, true;
    return false;
}

constexpr int smallest_window_w = 320, smallest_window_h = 240, largest_window = 16384;

bool parse_size(std::string_view s, int& w, int& h) {
    if (s == "auto") return w = h = 0, true;
    size_t x = s.find('x');
    if (x == std::string_view::npos) return false;
    int a = 0, b = 0;
    if (!parse_whole(s.substr(0, x), a) || !parse_whole(s.substr(x + 1), b)) return false;
    if (a < smallest_window_w || b < smallest_window_h || a > largest_window || b > largest_window)
        return false;
    w = a;
    h = b;
    return true;
}

// What a key's value is.
enum class Form {
    number, // a decimal number in the key's range
    whole,  // a whole number in the key's range
    yes_no, // yes or no (true/false, on/off, 1/0)
    size,   // auto, or WIDTHxHEIGHT of at least the smallest window
    choice, // one of the key's words
};

// The words of a choice, from the names beside its enum: a value is its word's place.
template <class E, size_t N> struct Words {
    const char* list[N] = {};
    static constexpr size_t count = N;
    constexpr explicit Words(const front::Named<E> (&names)[N]) {
        for (size_t i = 0; i < N; ++i)
            list[i] = names[i].name;
    }
};
constexpr Words scale_words{front::picture_scale_names};
constexpr Words notes_words{front::notes_shown_names};

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Every key of the file: its name, what its value is, where the value lives and the
// comment above it in the file written the first time. Its default is the value in
// front::Settings{}.
struct Key {
    const char* name;
    Form form;
    double low = 0, high = 0; // the range of a number or a whole number
    double front::Settings::*number = nullptr;
    int front::Settings::*whole = nullptr;
    bool front::Settings::*flag = nullptr;
    // A choice: its words, and the value read and set as its word's place among them.
    const char* const* words = nullptr;
    size_t word_count = 0;
    int (*get)(const front::Settings&) = nullptr;
    void (*set)(front::Settings&, int) = nullptr;
    const char* comment = "";
};

using S = front::Settings;
const Key keys[] = {
    {.name = "mouse_speed",
     .form = Form::number,
     .low = lowest_mouse_speed,
     .high = highest_mouse_speed,
     .number = &S::mouse_speed,
     .comment =
         "# How fast the mouse steers the shooter. At 1 the shooter's target moves under your\n"
         "# hand as the pointer does on the title screen at the window's size; 2 is twice as\n"
         "# fast. [ and ] change it while you play (from 0.1 to 10) and keep it here.\n"},
    {.name = "pad_speed",
     .form = Form::number,
     .low = 0.1,
     .high = 1,
     .number = &S::pad_speed,
     .comment =
         "# A gamepad's stick pushed all the way, or its D-pad (and the arrow keys), steers at\n"
         "# this share of the shooter's own top speed (about 420 pixels a second): 0.1 to 1.\n"},
    {.name = "pad_dead_zone",
     .form = Form::number,
     .low = 0,
     .high = 0.9,
     .number = &S::pad_dead_zone,
     .comment =
         "# The middle of the stick that does nothing, as a share of its travel: 0 to 0.9.\n"},
    {.name = "volume",
     .form = Form::whole,
     .low = 0,
     .high = 100,
     .whole = &S::volume,
     .comment = "# The loudness of the speaker's sound: 0 (silent) to 100.\n"},
    {.name = "fullscreen",
     .form = Form::yes_no,
     .flag = &S::fullscreen,
     .comment = "# Start in fullscreen (Alt+Enter switches while you play): yes or no.\n"},
    {.name = "recordings_kept",
     .form = Form::whole,
     .low = 0,
     .high = 1000,
     .whole = &S::recordings_kept,
     .comment = "# How many of the last sessions' recordings the game keeps in\n"
                "# $XDG_DATA_HOME/snarlwyrm/recordings/, to watch or to send to a hall of fame\n"
                "# (snarlwyrm --submit): 0 (none) to 1000. None is ever sent unless you send it.\n"},
    {.name = "window_size",
     .form = Form::size,
     .comment =
         "# The window's size at the start, as WIDTHxHEIGHT (such as 1280x960), or auto for\n"
         "# about three times the picture.\n"},
    {.name = "scale",
     .form = Form::choice,
     .words = scale_words.list,
     .word_count = scale_words.count,
     .get = [](const S& s) { return int(s.scale); },
     .set = [](S& s, int v) { s.scale = front::PictureScale(v); },
     .comment =
         "# How the picture is scaled: sharp (as large as fits, each pixel's edges smoothed\n"
         "# by one screen pixel), integer (whole multiples only, every pixel the same size,\n"
         "# with borders) or crt (as sharp, with scanlines and a slight glow).\n"},
    {.name = "notes",
     .form = Form::choice,
     .words = notes_words.list,
     .word_count = notes_words.count,
     .get = [](const S& s) { return int(s.notes); },
     .set = [](S& s, int v) { s.notes = front::NotesShown(v); },
     .comment =
         "# Notes over the picture (paused, press a key, sound off, a screenshot saved, the\n"
         "# mouse speed): in fullscreen, where the title bar that says them is hidden;\n"
         "# always; or never. Never in the game's own picture or its screenshots.\n"},
    {.name = "vsync",
     .form = Form::yes_no,
     .flag = &S::vsync,
     .comment = "# Show each frame at one of the display's refreshes, never half of one (the game\n"
                "# keeps its own 70 frames a second whatever the display's rate): yes or no.\n"},
};

// What a good value is, for the message about a bad one.
std::string expected(const Key& k) {
    switch (k.form) {
    case Form::number:
        return "a number from " + speed_text(k.low) + " to " + speed_text(k.high);
    case Form::whole:
        return "a whole number from " + std::to_string(int(k.low)) + " to " +
               std::to_string(int(k.high));
    case Form::yes_no:
        return "yes or no";
    case Form::choice: {
        std::string list;
        for (size_t i = 0; i < k.word_count; ++i)
            list += std::string(i == 0 ? "" : i + 1 == k.word_count ? " or " : ", ") + k.words[i];
        return list;
    }
    case Form::size:
        break;
    }
    return "auto or WIDTHxHEIGHT, at least " + std::to_string(smallest_window_w) + "x" +
           std::to_string(smallest_window_h);
}

// The key's value in `s`, as the file writes it.
std::string value_text(const S& s, const Key& k) {
    switch (k.form) {
    case Form::number:
        return speed_text(s.*k.number);
    case Form::whole:
        return std::to_string(s.*k.whole);
    case Form::yes_no:
        return s.*k.flag ? "yes" : "no";
    case Form::choice:
        return k.words[size_t(k.get(s))];
    case Form::size:
        break;
    }
    if (s.window_width == 0) return "auto";
    return std::to_string(s.window_width) + "x" + std::to_string(s.window_height);
}

// Sets the key in `s` from `value`; false, with `s` as it was, when the value is not good.
bool apply(S& s, const Key& k, std::string_view value) {
    double v = 0;
    int n = 0;
    switch (k.form) {
    case Form::number:
        if (!parse_number(value, v) || v < k.low || v > k.high) return false;
        s.*k.number = v;
        return true;
    case Form::whole:
        if (!parse_whole(value, n) || n < k.low || n > k.high) return false;
        s.*k.whole = n;
        return true;
    case Form::yes_no:
        return parse_yes_no(value, s.*k.flag);
    case Form::choice:
        for (size_t i = 0; i < k.word_count; ++i) {
            if (!same_word(value, k.words[i])) continue;
            k.set(s, int(i));
            return true;
        }
        return false;
    case Form::size:
        break;
    }
    return parse_size(value, s.window_width, s.window_height);
}

const Key* find_key(std::string_view name) {
    for (const Key& k : keys)
        if (name == k.name) return &k;
    return nullptr;
}

// The key of a line that sets one, else empty.
std::string_view key_of_line(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == '#' || t.front() == ';') return {};
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    return trim(t.substr(0, eq));
}

} // namespace

front::Settings parse_settings(std::string_view text, const std::string& file,
                               std::vector<std::string>& problems) {
    S s;
    const S defaults;
    std::map<std::string, int, std::less<>> seen;
    int number = 0;
    auto problem = [&](const std::string& what) {
        problems.push_back(file + ":" + std::to_string(number) + ": " + what);
    };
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
                if (!apply(s, *k, value))
                    problem(std::string(key) + ": \"" + std::string(value) + "\" is not " +
                            expected(*k) + "; using " + value_text(defaults, *k));
            }
        }
        if (text.empty()) break;
    }
    return s;
}

std::string default_settings_text() {
    const S d;
    std::string text = "# Snarlwyrm's settings. Lines are KEY = VALUE; a # starts a comment.\n"
                       "# A key left out, or with a value that is not good, has its default.\n";
    for (const Key& k : keys) {
        text += "\n";
        text += k.comment;
        text += std::string(k.name) + " = " + value_text(d, k) + "\n";
    }
    return text;
}

std::string with_setting(std::string_view text, std::string_view key, std::string_view value) {
    // Every line of the key: of a key set twice, the later line is the one read.
    std::string out;
    bool done = false;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (key_of_line(line) == key) {
            out += std::string(key) + " = " + std::string(value) + "\n";
            done = true;
        } else {
            out += std::string(line) + "\n";
        }
    }
    if (!done) out += std::string(key) + " = " + std::string(value) + "\n";
    return out;
}

std::string settings_path(const char* xdg_config_home, const char* home) {
    // The XDG base directories: a relative XDG_CONFIG_HOME is ignored.
    if (xdg_config_home && xdg_config_home[0] == '/')
        return std::string(xdg_config_home) + "/snarlwyrm/settings.ini";
    if (home && *home) return std::string(home) + "/.config/snarlwyrm/settings.ini";
    return {};
}

namespace {

namespace files = core::host_files;

// Far more than any settings file a player writes: a file larger than this is not one.
constexpr size_t largest_settings_file = 64 * 1024;
// A save holds the file's lock for a few milliseconds; the window does not wait longer
// than this for another game's.
constexpr int lock_wait_ms = 2000;
// Of the problems a file has, the first few are told and the rest counted.
constexpr size_t problems_told = 5;

void make_folder_of(const std::string& path) {
    std::error_code ec;
    // The name is UTF-8 (a std::string would be taken for the ANSI code page on Windows,
    // and a folder of another name made beside the game's).
    std::filesystem::path p(std::u8string(path.begin(), path.end()));
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
}

// The first few problems, quoted so that a control byte of the file (or of the path)
// cannot drive the terminal, and a count of the rest.
std::vector<std::string> told(const std::string& path, const std::vector<std::string>& all) {
    std::vector<std::string> out;
    for (size_t i = 0; i < all.size() && i < problems_told; ++i)
        out.push_back(core::shown(all[i]));
    if (all.size() > problems_told)
        out.push_back(core::shown(path) + ": " + std::to_string(all.size() - problems_told) +
                      " more problems not shown");
    return out;
}

} // namespace

front::Settings peek_settings(const std::string& path) {
    files::Failure why;
    std::string text;
    std::vector<std::string> ignored;
    if (path.empty() || !files::read_whole(path, largest_settings_file, text, why)) return S{};
    return parse_settings(text, path, ignored);
}

front::Settings load_settings(const std::string& path, std::vector<std::string>& problems) {
    if (path.empty()) return S{};
    std::vector<std::string> found;
    S s;
    files::Failure why;
    std::string text;
    if (files::read_whole(path, largest_settings_file, text, why)) {
        s = parse_settings(text, path, found);
    } else if (why.error == ENOENT) {
        // None yet: the file with its comments, unless another game makes it first.
        make_folder_of(path);
        auto first = [](const std::string* old) -> std::optional<std::string> {
            if (old) return std::nullopt;
            return default_settings_text();
        };
        if (!files::update_whole(path, largest_settings_file, lock_wait_ms, first, why))
            found.push_back(path + ": cannot be written (" + why.words + "); using the defaults");
    } else if (why.error == EINVAL || why.error == EISDIR) {
        found.push_back(path + ": not a regular file; using the defaults");
    } else {
        found.push_back(path + ": cannot be read (" + why.words + "); using the defaults");
    }
    for (std::string& p : told(path, found))
        problems.push_back(std::move(p));
    return s;
}

bool save_setting(const std::string& path, std::string_view key, std::string_view value,
                  std::string& why_not) {
    if (path.empty()) return false;
    make_folder_of(path);
    auto change = [&](const std::string* old) -> std::optional<std::string> {
        return with_setting(old ? *old : default_settings_text(), key, value);
    };
    files::Failure why;
    if (files::update_whole(path, largest_settings_file, lock_wait_ms, change, why)) return true;
    why_not = why.words;
    return false;
}

} // namespace machine::sdl
