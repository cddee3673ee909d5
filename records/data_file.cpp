// "snarl.dat": the high-score table as a 380-byte little-endian image, read once at
// start-up and written back whole after each name entry, merged with what other games
// have saved meanwhile.
#include "records/data_file.h"

#include <algorithm>
#include <cstring>

#include "machine/dos.h"
#include "platform/console_text.h"
#include "records/data_file_calls.h"
#include "records/high_scores.h"

HighScoreTable high_scores;
DataFileCalls data_file_calls = machine_file_calls;

namespace {

constexpr char data_file_name[] = "snarl.dat";

constexpr int name_bytes = 4;
constexpr int date_bytes = 9;
constexpr int names_offset = 0;
constexpr int scores_offset = names_offset + high_score_entries * name_bytes; // 80
constexpr int levels_offset = scores_offset + high_score_entries * 4;         // 160
constexpr int dates_offset = levels_offset + high_score_entries * 2;          // 200
static_assert(dates_offset + high_score_entries * date_bytes == high_score_file_bytes);

constexpr char default_name[] = "---";
constexpr char default_date[] = "\?\?/\?\?/\?\?"; // "??/??/??"

void fill_defaults(HighScoreTable& table) {
    for (int i = 0; i < high_score_entries; ++i) {
        std::memcpy(table.names[i], default_name, sizeof default_name);
        table.scores[i] = 0;
        table.levels[i] = 1;
        std::memcpy(table.dates[i], default_date, sizeof default_date);
    }
}

// How far a write of the whole file got: `not_durable`, a first file in its place whose
// name a crash may undo (its folder could not be brought to the disk).
enum class Written { whole, not_durable, in_part, not_at_all };

// The table is written to a new file beside the old one, which then takes the old one's
// place in one step: a process killed or a disk filled part-way leaves the old table
// whole. Where no such file can be made (a folder the player may not write), or where
// the disk had no room for it, the file is written over in place, as DOS did; but the
// old bytes are written over first and the file is cut to the table's length after,
// where DOS cut it first, so that a write that fails there leaves more of the old table
// than DOS did. Any other failure of the new file (an error of the disk) ends the save:
// writing in place then would give up the one step that keeps the old table whole just
// when the disk is failing. The first file is put in place only where there is still
// none: another game started at the same moment may have made it, and saved an entry
// into it, in the meantime. Such a file is left as it is, and `taken` says so. Whatever
// fails, dos_error_* say why.
Written write_data_file(const uint8_t* bytes, bool first, bool& taken) {
    const DataFileCalls& dos = data_file_calls;
    const long length = high_score_file_bytes;
    taken = false;
    int handle = dos.create_replacement(data_file_name);
    if (handle >= 0) {
        if (dos.write(handle, bytes, size_t(length)) == length) {
            if (first ? dos.place_new(handle) : dos.replace_with(handle))
                return machine::dos_placed_durably() ? Written::whole : Written::not_durable;
        } else {
            dos.close(handle); // a replacement closed without taking the place is removed
        }
        if (!machine::dos_error_no_room()) return Written::in_part;
    }
    bool made = false;
    handle = first ? -1 : dos.open(data_file_name, machine::OpenMode::write);
    // Made anew only where it has gone: a file there that may not be written stays so.
    if (handle < 0 && (first || machine::dos_error_not_found())) {
        handle = dos.open(data_file_name, machine::OpenMode::create_new);
        made = handle >= 0;
    }
    if (handle < 0) {
        int there = first ? dos.open(data_file_name, machine::OpenMode::read) : -1;
        taken = there >= 0;
        if (taken) dos.close(there);
        return Written::not_at_all;
    }
    bool whole = dos.write(handle, bytes, size_t(length)) == length && dos.truncate(handle);
    whole = dos.close(handle) && whole;
    if (whole) return Written::whole;
    // A file made here and not filled would show a table of empty rows at the next start.
    if (made) dos.remove(data_file_name);
    return Written::in_part;
}

// Reads the file's bytes over the start of `table`; false on a read error (the end of a
// short file is none).
bool read_data_file(int handle, HighScoreTable& table) {
    uint8_t bytes[high_score_file_bytes];
    int count = 0;
    while (count < high_score_file_bytes) {
        long n = data_file_calls.read(handle, bytes + count, size_t(high_score_file_bytes - count));
        if (n < 0) return false;
        if (n == 0) break;
        count += int(n);
    }
    decode_high_scores(bytes, count, table);
    return true;
}

// What went wrong with the file, in one line: what was being done and the system's words.
void report(const char* what) {
    print_stderr("Error: Unable to %s data file \"%s\": %s.\n", what, data_file_name,
                 machine::dos_error_text());
}

// A save without the lock: said once a game, at the save.
void note_no_locks() {
    static bool said = false;
    if (said) return;
    said = true;
    print_stderr("Note: the file system of \"%s\" takes no locks: entries of games saving at "
                 "the same moment may be lost.\n",
                 data_file_name);
}

// A replacement is never larger than the table.
void remove_leftovers() {
    machine::dos_remove_stale_replacements(data_file_name, high_score_file_bytes);
}

} // namespace

void encode_high_scores(const HighScoreTable& table, uint8_t* bytes) {
    // The names and the dates lie in the image as in the table, one slot after another.
    static_assert(sizeof table.names == high_score_entries * name_bytes);
    static_assert(sizeof table.dates == high_score_entries * date_bytes);
    std::memcpy(bytes + names_offset, table.names, sizeof table.names);
    std::memcpy(bytes + dates_offset, table.dates, sizeof table.dates);
    for (int i = 0; i < high_score_entries; ++i) {
        uint32_t s = table.scores[i];
        for (int j = 0; j < 4; ++j)
            bytes[scores_offset + 4 * i + j] = uint8_t(s >> (8 * j));
        uint16_t l = uint16_t(table.levels[i]);
        bytes[levels_offset + 2 * i] = uint8_t(l);
        bytes[levels_offset + 2 * i + 1] = uint8_t(l >> 8);
    }
}

void decode_high_scores(const uint8_t* bytes, int count, HighScoreTable& table) {
    // The bytes given replace the start of the image; the rest keeps the table's contents.
    uint8_t image[high_score_file_bytes];
    encode_high_scores(table, image);
    if (count > high_score_file_bytes) count = high_score_file_bytes;
    if (count > 0) std::memcpy(image, bytes, size_t(count));

    for (int i = 0; i < high_score_entries; ++i) {
        for (int j = 0; j < name_bytes; ++j) {
            table.names[i][j] = char(image[names_offset + name_bytes * i + j]);
        }
        uint32_t s = 0;
        for (int j = 0; j < 4; ++j)
            s |= uint32_t(image[scores_offset + 4 * i + j]) << (8 * j);
        table.scores[i] = s;
        table.levels[i] =
            int16_t(uint16_t(image[levels_offset + 2 * i] | image[levels_offset + 2 * i + 1] << 8));
        for (int j = 0; j < date_bytes; ++j) {
            table.dates[i][j] = char(image[dates_offset + date_bytes * i + j]);
        }
        // The file is not checked: a name or date without its zero byte ends at its slot.
        table.names[i][name_bytes - 1] = 0;
        table.dates[i][date_bytes - 1] = 0;
    }
}

std::vector<machine::TableEntry> table_entries(const std::string& bytes, bool present) {
    HighScoreTable table{};
    if (present)
        decode_high_scores(reinterpret_cast<const uint8_t*>(bytes.data()),
                           int(std::min(bytes.size(), size_t(high_score_file_bytes))), table);
    else
        fill_defaults(table);
    std::vector<machine::TableEntry> entries;
    for (int i = 0; i < high_score_entries; ++i)
        entries.push_back({table.names[i], table.scores[i], table.levels[i], table.dates[i]});
    return entries;
}

void load_high_scores() {
    remove_leftovers();
    const DataFileCalls& dos = data_file_calls;
    int handle = dos.open_locked(data_file_name, machine::LockMode::shared);
    if (handle < 0) {
        // Only a file that is not there is made anew: one that is there but cannot be
        // read holds a player's table all the same.
        if (!machine::dos_error_not_found()) {
            report("open");
            machine::dos_exit(1);
        }
        create_high_score_file();
        handle = dos.open_locked(data_file_name, machine::LockMode::shared);
        if (handle < 0) return; // the defaults just written stay in the table
    }
    bool read = read_data_file(handle, high_scores);
    machine::dos_close(handle);
    if (!read) {
        report("read");
        machine::dos_exit(1);
    }
}

void create_high_score_file() {
    fill_defaults(high_scores);
    uint8_t bytes[high_score_file_bytes];
    encode_high_scores(high_scores, bytes);
    // A file that opened but could not be filled is no reason to stop: the game plays
    // on with the defaults, as DOS's did. One that another game made meanwhile is read.
    bool taken = false;
    if (write_data_file(bytes, true, taken) == Written::not_at_all && !taken) {
        print_stderr("Error: Unable to create data file \"%s\".", data_file_name);
        machine::dos_exit(1);
    }
}

bool save_high_scores() {
    uint8_t bytes[high_score_file_bytes];
    encode_high_scores(high_scores, bytes);
    bool taken = false;
    return write_data_file(bytes, false, taken) == Written::whole;
}

int save_high_score_entry(int place) {
    const DataFileCalls& dos = data_file_calls;
    const HighScoreTable& mine = high_scores;
    for (;;) {
        int handle = dos.open_locked(data_file_name, machine::LockMode::exclusive);
        if (handle < 0 && machine::dos_error_not_found()) {
            // No table on disk (removed while the game ran, or never made on a full
            // disk): this game's own goes there, unless another game's arrives first.
            uint8_t bytes[high_score_file_bytes];
            encode_high_scores(mine, bytes);
            bool taken = false;
            Written w = write_data_file(bytes, true, taken);
            if (taken) continue;
            if (w == Written::whole) return place;
            report("save");
            return entry_not_written;
        }
        if (handle < 0) {
            report("open");
            return table_unreadable;
        }
        HighScoreTable merged{};
        if (!read_data_file(handle, merged)) {
            report("read");
            machine::dos_close(handle);
            return table_unreadable;
        }
        int at = open_high_score_place(merged, mine.scores[place]);
        bool changed = at < high_score_entries;
        if (changed) {
            std::memcpy(merged.names[at], mine.names[place], sizeof merged.names[at]);
            merged.scores[at] = mine.scores[place];
            merged.levels[at] = mine.levels[place];
            std::memcpy(merged.dates[at], mine.dates[place], sizeof merged.dates[at]);
        }
        if (!machine::dos_locked(handle)) note_no_locks();
        uint8_t bytes[high_score_file_bytes];
        encode_high_scores(merged, bytes);
        bool taken = false;
        // Twenty better games on disk now: the file stays as it is.
        bool saved = !changed || write_data_file(bytes, false, taken) == Written::whole;
        // The lock goes with the handle; where other copies of the game share the files
        // through the host (a page's other tabs), what was saved is stored then.
        saved = machine::dos_close(handle) && saved;
        if (!saved) {
            report("save");
            return entry_not_written;
        }
        high_scores = merged;
        return at;
    }
}
