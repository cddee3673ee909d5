// The fuzz targets' bodies: the title picture's decoder, and "snarl.dat" from loading
// through the table screen to a new entry and its save.
#include "fuzz/targets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "machine/console.h"
#include "machine/core/host_process.h"
#include "machine/core/memory_files.h"
#include "machine/core/power_on.h"
#include "machine/core/recording.h"
#include "machine/dos.h"
#include "machine/headless/headless.h"
#include "machine/headless/replay.h"
#include "machine/testing.h"
#include "platform/picture.h"
#include "platform/video.h"
#include "records/data_file.h"
#include "records/high_scores.h"
#include "shell/main_flow.h"

namespace fuzz {
namespace {

constexpr size_t picture_pixels = 64000;
constexpr size_t guard_bytes = 256;
constexpr uint8_t guard_value = 0xA5;
constexpr uint8_t untouched_value = 0x5A;

std::string describe(const char* format, long a = 0, long b = 0, long c = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The items read plainly: a run is 27, value, count; a byte other than 27 is a pixel;
// an item cut short by the end of the data gives nothing; nothing beyond `capacity`.
std::vector<uint8_t> expected_pixels(const uint8_t* data, size_t size, size_t capacity) {
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < size && pixels.size() < capacity;) {
        if (data[i] != picture_escape) {
            pixels.push_back(data[i++]);
        } else if (i + 2 < size) {
            for (int n = 0; n < data[i + 2] && pixels.size() < capacity; ++n)
                pixels.push_back(data[i + 1]);
            i += 3;
        } else {
            break;
        }
    }
    return pixels;
}

constexpr int name_slot = 4;
constexpr int date_slot = 9;

// The table the file's bytes must give: they replace the start of an all-zero table (as
// before the load at start-up), and each name and date ends at its slot at the latest.
std::vector<uint8_t> expected_image(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(high_score_file_bytes, 0);
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    for (int i = 0; i < high_score_entries; ++i) {
        image[size_t(name_slot * i + name_slot - 1)] = 0;
        image[size_t(200 + date_slot * i + date_slot - 1)] = 0;
    }
    return image;
}

std::vector<uint8_t> image_of(const HighScoreTable& table) {
    std::vector<uint8_t> image(high_score_file_bytes);
    encode_high_scores(table, image.data());
    return image;
}

bool all_printable(const char* text) {
    for (; *text != 0; ++text)
        if (uint8_t(*text) < 32) return false;
    return true;
}

std::string screen_text(int column, int row, int count) {
    std::string text;
    const machine::TextCell* cells = machine::console_cells();
    for (int i = 0; i < count; ++i)
        text += char(cells[(row - 1) * machine::console_columns() + column - 1 + i].character);
    return text;
}

std::string padded(const char* text, size_t width) {
    size_t length = std::strlen(text);
    return std::string(length < width ? width - length : 0, ' ') + text;
}

// Every row of the table as the screen shows it; checked only when no name or date holds
// a control character (a line break in a name moves the console's cursor, as it would).
std::string check_table_screen() {
    for (int i = 0; i < high_score_entries; ++i) {
        if (!all_printable(high_scores.names[i]) || !all_printable(high_scores.dates[i])) return "";
    }
    for (int i = 0; i < high_score_entries; ++i) {
        int row = i + 4;
        char number[8], points[16], lvl[16];
        std::snprintf(number, sizeof number, "%2i.", i + 1);
        std::snprintf(points, sizeof points, "%10lu",
                      static_cast<unsigned long>(high_scores.scores[i]));
        std::snprintf(lvl, sizeof lvl, "%3i", int(high_scores.levels[i]));
        const std::pair<int, std::string> fields[] = {
            {1, number}, {5, padded(high_scores.names[i], 3)},  {13, points},
            {25, lvl},   {32, padded(high_scores.dates[i], 8)},
        };
        for (const auto& [column, text] : fields) {
            if (screen_text(column, row, int(text.size())) != text)
                return describe("row %ld column %ld does not show entry %ld", row, column, i);
        }
    }
    return "";
}

bool terminated(const HighScoreTable& table) {
    for (int k = 0; k < high_score_entries; ++k) {
        if (std::memchr(table.names[k], 0, name_slot) == nullptr) return false;
        if (std::memchr(table.dates[k], 0, date_slot) == nullptr) return false;
    }
    return true;
}

// The insertion: entries above the place unchanged and not lower than the score; below
// it, each entry one further down with its name and date padded on the left.
std::string check_insertion(const HighScoreTable& before, uint32_t points, int place) {
    if (place < 0 || place > high_score_entries) return describe("place %ld out of range", place);
    if (!terminated(high_scores)) return "a name or date slot lost its zero byte";
    for (int k = 0; k < place && k < high_score_entries; ++k) {
        if (before.scores[k] < points) return describe("entry %ld is lower but stays above", k);
    }
    if (place == high_score_entries) {
        if (image_of(high_scores) != image_of(before))
            return "a score that does not qualify changed the table";
        return "";
    }
    if (before.scores[place] >= points)
        return describe("place %ld is not the first lower entry", place);
    for (int k = 0; k <= place; ++k) {
        if (std::memcmp(high_scores.names[k], before.names[k], name_slot) != 0 ||
            high_scores.scores[k] != before.scores[k] ||
            high_scores.levels[k] != before.levels[k] ||
            std::memcmp(high_scores.dates[k], before.dates[k], date_slot) != 0)
            return describe("entry %ld above the gap changed", k);
    }
    for (int k = place + 1; k < high_score_entries; ++k) {
        if (high_scores.scores[k] != before.scores[k - 1] ||
            high_scores.levels[k] != before.levels[k - 1])
            return describe("entry %ld was not moved down", k);
        if (std::string(high_scores.names[k]) != padded(before.names[k - 1], 3) ||
            std::string(high_scores.dates[k]) != padded(before.dates[k - 1], 8))
            return describe("entry %ld's name or date was not padded to its slot", k);
    }
    return "";
}

std::vector<uint8_t> file_bytes(const char* name) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(name, "rb");
    if (!file) return bytes;
    uint8_t block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return bytes;
}

} // namespace

std::string check_picture(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buffer(guard_bytes + picture_pixels + guard_bytes, guard_value);
    uint8_t* out = buffer.data() + guard_bytes;
    std::memset(out, untouched_value, picture_pixels);
    size_t written = decode_picture(data, size, out, picture_pixels);
    for (size_t i = 0; i < guard_bytes; ++i) {
        if (buffer[i] != guard_value)
            return describe("wrote %ld bytes before the buffer", long(guard_bytes - i));
        if (out[picture_pixels + i] != guard_value)
            return describe("wrote past the buffer at +%ld", long(i));
    }
    if (written > picture_pixels)
        return describe("returned %ld pixels for a buffer of 64000", long(written));
    std::vector<uint8_t> expected = expected_pixels(data, size, picture_pixels);
    if (written != expected.size())
        return describe("decoded %ld pixels where the items give %ld", long(written),
                        long(expected.size()));
    if (written > 0 && std::memcmp(out, expected.data(), written) != 0)
        return "the pixels differ from the items";
    for (size_t i = written; i < picture_pixels; ++i) {
        if (out[i] != untouched_value)
            return describe("pixel %ld beyond the count was written", long(i));
    }
    return "";
}

// The names in the current directory other than "snarl.dat".
int files_beside_the_table() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        count += entry.path().filename() != "snarl.dat";
    return count;
}

namespace {

// Where the table is: the file in the current directory, or the one file of a set in
// memory (the same DOS calls, the same replacement in one step, without the host).
struct TablePlace {
    bool in_memory;

    std::string put(const uint8_t* data, size_t size) const {
        machine::testing::reset_machine();
        if (in_memory) {
            namespace files = machine::core::memory_files;
            files::use({{"snarl.dat", std::string(reinterpret_cast<const char*>(data), size)}});
            return "";
        }
        std::FILE* file = std::fopen("snarl.dat", "wb");
        bool whole = file && std::fwrite(data, 1, size, file) == size;
        if (file) whole = std::fclose(file) == 0 && whole;
        return whole ? "" : "the scratch directory cannot hold snarl.dat";
    }

    // The table's bytes as saved, and how many other files are beside it.
    std::vector<uint8_t> saved(int& others) const {
        if (in_memory) {
            std::vector<uint8_t> bytes;
            others = 0;
            for (const auto& [name, contents] : machine::core::memory_files::files()) {
                if (name == "snarl.dat") bytes.assign(contents.begin(), contents.end());
                else ++others;
            }
            return bytes;
        }
        others = files_beside_the_table();
        return file_bytes("snarl.dat");
    }

    ~TablePlace() {
        if (in_memory) machine::core::memory_files::stop();
    }
};

std::string check_table(const uint8_t* data, size_t size, const TablePlace& table) {
    if (std::string fault = table.put(data, size); !fault.empty()) return fault;
    std::memset(&high_scores, 0, sizeof high_scores);
    load_high_scores();
    if (image_of(high_scores) != expected_image(data, size))
        return "the table loaded differs from the file";

    // The final score: four more bytes after the table when there are some, otherwise
    // one either side of an entry's score, so that ties and near misses come up often.
    uint32_t points;
    if (size >= size_t(high_score_file_bytes) + 4) {
        const uint8_t* p = data + high_score_file_bytes;
        points = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    } else {
        points = high_scores.scores[size % high_score_entries] + uint32_t(size % 3) - 1;
    }
    score = points;
    level = int16_t(1 + size % last_level);
    HighScoreTable before = high_scores;
    int place = find_high_score_place();
    if (std::string fault = check_insertion(before, points, place); !fault.empty()) return fault;
    // The table screen: here as the menu shows it, or, after an entry, as the entry's
    // screen leaves it (every row then shows the table with the new entry).
    if (place == high_score_entries) {
        set_video_mode(1);
        draw_high_score_headings();
        for (int i = 0; i < high_score_entries; ++i)
            draw_high_score_row(i);
        return check_table_screen();
    }

    char name[4] = {'A', 'B', 'C', 0};
    for (size_t i = 0; i < 3 && i < size; ++i)
        name[i] = char(32 + data[i] % 224);
    for (int i = 0; i < 3; ++i)
        machine::testing::type_key(uint8_t(name[i]));
    machine::testing::type_key(13); // the name
    machine::testing::type_key(13); // the date as proposed
    machine::testing::type_key(27); // leave the table
    try {
        enter_high_score(place);
    } catch (const machine::ProgramExit&) {
        return "the name entry did not finish with the keys typed";
    } catch (const machine::WindowClosed&) {
        return "the name entry did not finish with the keys typed";
    }
    if (std::memcmp(high_scores.names[place], name, name_slot) != 0)
        return "the typed name was not stored";
    if (std::memcmp(high_scores.dates[place], " 3/ 7/91", date_slot) != 0)
        return "the date was not the day's";
    if (high_scores.scores[place] != points || high_scores.levels[place] != level)
        return "the new entry lost its score or level";
    if (!terminated(high_scores)) return "a name or date slot lost its zero byte after the entry";
    if (std::string fault = check_table_screen(); !fault.empty()) return fault;
    int others = 0;
    std::vector<uint8_t> saved = table.saved(others);
    const std::vector<uint8_t> entered = image_of(high_scores);
    if (saved != entered) return "snarl.dat does not hold the table after the save";
    if (others != 0) return "the save left a file beside snarl.dat";

    // What the next start reads of it (the load itself was checked above).
    HighScoreTable read_back;
    std::memset(&read_back, 0xFF, sizeof read_back);
    decode_high_scores(saved.data(), int(saved.size()), read_back);
    if (image_of(read_back) != entered) return "the saved table does not read back the same";
    return "";
}

} // namespace

std::string check_data_file(const uint8_t* data, size_t size) {
    return check_table(data, size, TablePlace{false});
}

std::string check_data_file_in_memory(const uint8_t* data, size_t size) {
    return check_table(data, size, TablePlace{true});
}

namespace {

bool same_event(const machine::core::InputEvent& a, const machine::core::InputEvent& b) {
    return a.cycles == b.cycles && a.kind == b.kind && a.a == b.a && a.b == b.b;
}

namespace fs = std::filesystem;

// Every name in a folder with its bytes (or what else it is).
std::vector<std::pair<std::string, std::string>> folder_contents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string bytes = e.is_symlink()        ? "link to " + fs::read_symlink(e).string()
                            : e.is_regular_file() ? std::string()
                                                  : "something else";
        if (!e.is_symlink() && e.is_regular_file()) {
            std::vector<uint8_t> b = file_bytes(e.path().c_str());
            bytes.assign(b.begin(), b.end());
        }
        all.emplace_back(e.path().filename().string(), bytes);
    }
    std::sort(all.begin(), all.end());
    return all;
}

// The replay's set-up, as --replay does it, in a folder of its own with a file of the
// player's beside the game's: a recording refused leaves the folder as it was; one
// accepted leaves the recording's two files (or their absence) and the player's file,
// and the recording's events as the input.
std::string check_replay_setup(const uint8_t* data, size_t size,
                               const machine::core::recording::Parsed* parsed) {
    namespace rec = machine::core::recording;
    const fs::path here = fs::current_path();
    const fs::path folder = here / "replay-here";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directory(folder);
    {
        std::ofstream input(here / "input.rec", std::ios::binary | std::ios::trunc);
        input.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        std::ofstream(folder / "notes.txt") << "the player's own\n";
        // Half the time a table of the player's is there too, and may be replaced.
        if (size % 2) std::ofstream(folder / "snarl.dat") << std::string(380, 'p');
    }
    bool overwrite = size % 4 >= 2;
    auto before = folder_contents(folder);
    machine::testing::reset_machine();
    std::vector<std::string> args;
    std::string error;
    fs::current_path(folder);
    int status = machine::headless::prepare_replay("../input.rec", overwrite, args, error);
    fs::current_path(here);
    auto after = folder_contents(folder);
    size_t events = machine::headless::replay_events_left();
    if (status != 0) {
        if (after != before) return "a refused recording changed the folder: " + error;
        if (events != 0) return "a refused recording left events to replay";
        return "";
    }
    if (!parsed || !parsed->header_complete) return "a recording that does not read was set up";
    if (events != parsed->events.size()) return "the replay lost or gained events";
    for (const auto& [name, bytes] : after) {
        if (name == "notes.txt") {
            if (bytes != "the player's own\n") return "the player's file was changed";
            continue;
        }
        const rec::StoredFile* kept = nullptr;
        for (const rec::StoredFile& f : parsed->header.files)
            kept = f.name == name ? &f : kept;
        if (!kept) {
            // Only the player's own table may stay where the recording says nothing of it.
            if (name == "snarl.dat" && bytes == std::string(380, 'p')) continue;
            return "the set-up left a file of its own: " + name;
        }
        if (kept->state != rec::StoredFile::State::content || kept->bytes != bytes)
            return "the set-up put something other than the recording's " + name;
    }
    for (const rec::StoredFile& f : parsed->header.files) {
        bool there = std::any_of(after.begin(), after.end(),
                                 [&](const auto& a) { return a.first == f.name; });
        if (there != (f.state == rec::StoredFile::State::content))
            return "the recording's " + f.name + " is not set up as it was";
    }
    if (!overwrite && before != after) {
        for (const auto& [name, bytes] : before) {
            bool kept =
                std::find(after.begin(), after.end(), std::make_pair(name, bytes)) != after.end();
            if (!kept) return "the set-up replaced " + name + " without --overwrite";
        }
    }
    return "";
}

} // namespace

namespace {

// What a play that ran to its end (or to a bound) ends with: anything else is a fault,
// a sanitizer's report or a crash.
constexpr int played_through = 77;

// In the fresh process: the replay set up as --replay sets it up, in the folder the check
// made for it, and the game played on it up to the bound.
int play_replay(void*) {
    namespace fs = std::filesystem;
    fs::current_path("replay-here");
    machine::testing::reset_machine();
    std::vector<std::string> args;
    std::string error;
    int status = machine::headless::prepare_replay("../input.rec", true, args, error);
    if (status == 0) {
        auto& s = machine::headless::state();
        uint64_t bound = uint64_t(replay_seconds * machine::pit_input_hz);
        if (bound < s.limit) {
            s.limit = bound;
            s.limit_message = "stopped at the fuzzer's bound";
            s.limit_status = 124;
        }
        machine::core::run_entry(&main_flow, std::move(args));
    }
    return played_through;
}

} // namespace

std::string check_recording_replay(const uint8_t* data, size_t size) {
    std::string fault = check_recording(data, size);
    if (!fault.empty()) return fault;
    namespace rec = machine::core::recording;
    rec::Parsed parsed;
    std::string error;
    if (!rec::parse(std::string(reinterpret_cast<const char*>(data), size), parsed, error) ||
        !parsed.header_complete)
        return "";
    for (const rec::StoredFile& f : parsed.header.files)
        if (f.state == rec::StoredFile::State::unreadable) return "";
    // check_recording has left the recording beside the folder it sets up.
    std::string why;
    int status = machine::core::host_process::play_in_fresh_processes(
        1, play_replay, [](const void*) { return false; }, why);
    if (status < 0) return "the replay's game " + why;
    if (status != played_through)
        return "the replay's game ended with status " + std::to_string(status) +
               " before its end (a report above says why)";
    return "";
}

std::string check_recording(const uint8_t* data, size_t size) {
    namespace rec = machine::core::recording;
    rec::Parsed first;
    std::string error;
    bool read = rec::parse(std::string(reinterpret_cast<const char*>(data), size), first, error);
    if (std::string fault = check_replay_setup(data, size, read ? &first : nullptr); !fault.empty())
        return fault;
    if (!read) {
        if (error.rfind("recording line ", 0) != 0 && size <= rec::largest_recording)
            return "an error that names no line: " + error;
        return "";
    }
    if (!first.header_complete) return first.events.empty() ? "" : "events before the header";
    // The events as they are played, read again from the text.
    std::vector<machine::core::InputEvent> events = first.events.all();
    if (events.size() != first.events.size()) return "the events played are not those counted";
    if (!events.empty() && events.back().cycles != first.events.last_cycles())
        return "the last event played is not the last counted";
    for (size_t i = 1; i < events.size(); ++i) {
        if (events[i].cycles < events[i - 1].cycles) return "times that go back";
    }
    FILE* f = std::tmpfile();
    if (!f) return "";
    rec::Writer w(f);
    w.header(first.header);
    for (size_t i = 0; i < events.size(); ++i) {
        w.event(events[i]);
        if (i + 1 == events.size() || events[i + 1].cycles != events[i].cycles) w.flush();
    }
    for (const machine::DosDate& d : first.dates)
        w.date(0, d); // at the last event's time: only their order is kept
    if (first.ended) w.end(first.end_cycles, first.end_status);
    std::string text;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    rec::Parsed second;
    if (!rec::parse(text, second, error)) return "what was written does not read: " + error;
    const rec::Header &a = first.header, &b = second.header;
    if (a.game_version != b.game_version || a.arguments != b.arguments ||
        a.calendar_seconds != b.calendar_seconds || a.probes.cpu != b.probes.cpu ||
        a.probes.fpu != b.probes.fpu || a.probes.video != b.probes.video ||
        a.probes.mouse != b.probes.mouse || a.files.size() != b.files.size())
        return "the header does not read back the same";
    for (size_t i = 0; i < a.files.size(); ++i) {
        if (a.files[i].name != b.files[i].name || a.files[i].state != b.files[i].state ||
            a.files[i].bytes != b.files[i].bytes)
            return "a file does not read back the same";
    }
    if (second.events.size() != first.events.size()) return "events lost or gained";
    std::vector<machine::core::InputEvent> again = second.events.all();
    for (size_t i = 0; i < events.size(); ++i) {
        if (!same_event(events[i], again[i])) return "an event does not read back";
    }
    if (second.ended != first.ended || (first.ended && (second.end_cycles != first.end_cycles ||
                                                        second.end_status != first.end_status)))
        return "the end does not read back";
    if (second.dates.size() != first.dates.size()) return "dates lost or gained";
    for (size_t i = 0; i < first.dates.size(); ++i) {
        const machine::DosDate &x = first.dates[i], &y = second.dates[i];
        if (x.year != y.year || x.month != y.month || x.day != y.day)
            return "a date does not read back";
    }
    return "";
}

} // namespace fuzz
