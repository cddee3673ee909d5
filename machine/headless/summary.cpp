// The runner's summary of a replay, as JSON.
#include "machine/headless/summary.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/core/cp437.h"
#include "machine/core/host_files.h"
#include "machine/core/table_entries.h"
#include "machine/core/text.h"
#include "snarlwyrm_version.h"

namespace machine::headless {

// The title picture this build makes (cmake/embed_file.cmake).
extern const unsigned char game_picture[];
extern const std::size_t game_picture_size;

namespace {

namespace rec = core::recording;

constexpr int summary_format = 1;
constexpr char table_name[] = "snarl.dat";
constexpr char picture_name[] = "SNARL14.PIC";

struct Summary {
    std::string path;
    TableReader read_table = nullptr;
    bool recorded = false; // the recording's header was read
    std::string game_version;
    bool own_picture = false;
    bool table_present = false;
    std::string table; // snarl.dat as the session found it
} summary;

// The game's table file as the game reads it (its first 380 bytes), or none.
bool read_table_here(std::string& bytes) {
    core::host_files::Failure why;
    return core::host_files::read_start(table_name, rec::game_file(table_name)->largest, bytes, why,
                                        core::host_files::Links::refuse);
}

// A name or date of the table (code page 437) as UTF-8.
std::string cp437_text(const std::string& bytes) {
    std::string text;
    for (char c : bytes)
        core::append_utf8(text, core::cp437_unicode[uint8_t(c)]);
    return text;
}

} // namespace

void summarize_to(const std::string& path, TableReader read_table) {
    summary.path = path;
    summary.read_table = read_table;
}

bool summary_wanted() {
    return !summary.path.empty();
}

void summary_recorded(const rec::Header& h) {
    summary.recorded = true;
    summary.game_version = h.game_version;
    for (const rec::StoredFile& f : h.files) {
        bool content = f.state == rec::StoredFile::State::content;
        if (f.name == picture_name)
            summary.own_picture =
                content && f.bytes.size() == game_picture_size &&
                std::memcmp(f.bytes.data(), game_picture, game_picture_size) == 0;
        if (f.name == table_name) {
            summary.table_present = content;
            summary.table = content ? f.bytes : "";
        }
    }
}

bool write_summary(int status, const ReplayEnd& end, std::string& error) {
    std::vector<core::AddedEntry> added;
    bool played = end.ending != Ending::refused && summary.recorded;
    if (played && summary.read_table) {
        std::string after;
        bool present = read_table_here(after);
        added = core::entries_added(summary.read_table(summary.table, summary.table_present),
                                    summary.read_table(after, present));
    }
    std::string json = "{\n";
    json += "  \"summary\": " + std::to_string(summary_format) + ",\n";
    json += "  \"status\": " + std::to_string(status) + ",\n";
    json += "  \"ended\": " + core::json_string(ending_name(end.ending)) + ",\n";
    json += "  \"reason\": " + core::json_string(end.reason) + ",\n";
    json += "  \"runner_version\": " + core::json_string(SNARLWYRM_VERSION) + ",\n";
    json += "  \"game_version\": " +
            (summary.recorded ? core::json_string(summary.game_version) : "null") + ",\n";
    json += "  \"own_picture\": " + std::string(summary.own_picture ? "true" : "false") + ",\n";
    json += "  \"entries\": [";
    for (size_t i = 0; i < added.size(); ++i) {
        const core::AddedEntry& a = added[i];
        json += i ? ",\n    " : "\n    ";
        json += "{\"place\": " + std::to_string(a.place) +
                ", \"name\": " + core::json_string(cp437_text(a.entry.name)) +
                ", \"score\": " + std::to_string(a.entry.score) +
                ", \"level\": " + std::to_string(a.entry.level) +
                ", \"date\": " + core::json_string(cp437_text(a.entry.date)) + "}";
    }
    json += added.empty() ? "]\n}\n" : "\n  ]\n}\n";
    // Whole or not at all, in the name's place (a link there is replaced, never followed).
    core::host_files::Failure why;
    if (core::host_files::write_whole(summary.path, json, core::host_files::Target::the_name, why))
        return true;
    error = "cannot write the summary " + core::shown(summary.path) + " (" + why.words + ")";
    return false;
}

} // namespace machine::headless
