// The window's own recordings of its sessions (session_recordings.h).
#include "machine/sdl/session_recordings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace machine::sdl::session_recordings {
namespace {

namespace fs = std::filesystem;

constexpr char prefix[] = "snarlwyrm-";
constexpr char suffix[] = ".rec";

// snarlwyrm-YYYY-MM-DD-HHMMSS.rec or snarlwyrm-YYYY-MM-DD-HHMMSS-SSSSS.rec (with -N after
// either where two began in the same second).
bool is_ours(const std::string& name) {
    if (name.size() < 31 || name.rfind(prefix, 0) != 0) return false;
    if (name.compare(name.size() - 4, 4, suffix) != 0) return false;
    for (size_t i : {10u, 11u, 12u, 13u, 15u, 16u, 18u, 19u, 21u, 22u, 23u, 24u, 25u, 26u})
        if (name[i] < '0' || name[i] > '9') return false;
    return name[14] == '-' && name[17] == '-' && name[20] == '-';
}

} // namespace

std::filesystem::path as_path(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string folder(const char* xdg_data_home, const char* home) {
    // The XDG base directories: a relative XDG_DATA_HOME is ignored.
    if (xdg_data_home && xdg_data_home[0] == '/')
        return std::string(xdg_data_home) + "/snarlwyrm/recordings";
    if (home && home[0] == '/') return std::string(home) + "/.local/share/snarlwyrm/recordings";
    return "";
}

std::string playing_name(const std::tm& t) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%04d-%02d-%02d-%02d%02d%02d%s", prefix, t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, suffix);
    return name;
}

std::string ended_name(const std::string& playing, uint32_t best_score) {
    char score[16];
    std::snprintf(score, sizeof score, "-%05u", unsigned(best_score));
    size_t at = playing.size() >= 4 ? playing.size() - 4 : playing.size();
    return playing.substr(0, at) + score + suffix;
}

void prune(const std::string& dir, int keep) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(as_path(dir), ec)) {
        std::u8string wide_name = e.path().filename().u8string();
        std::string name(wide_name.begin(), wide_name.end());
        if (is_ours(name) && e.is_regular_file(ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    size_t keeping = size_t(std::max(0, keep));
    for (size_t i = 0; i + keeping < names.size(); ++i)
        fs::remove(as_path(dir) / as_path(names[i]), ec);
}

} // namespace machine::sdl::session_recordings
