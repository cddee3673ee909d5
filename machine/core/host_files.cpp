// The whole-file calls, on the host's own open, read, lock and replace.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "machine/core/host_files.h"
#include "machine/core/host_files_shared.h"
#include "machine/host.h"

namespace machine::core::host_files {
namespace {

bool failed(Failure& why, int error, std::string words) {
    why.error = error;
    why.words = std::move(words);
    return false;
}

// Up to `count` bytes from where an open file is.
bool read_up_to(int handle, size_t count, std::string& bytes, Failure& why) {
    char buffer[65536];
    while (bytes.size() < count) {
        long n = read(handle, buffer, std::min(sizeof buffer, count - bytes.size()), why);
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(buffer, size_t(n));
    }
    return true;
}

// The whole of an open file, as read_whole promises.
bool read_open(int handle, size_t largest, std::string& bytes, Failure& why) {
    bytes.clear();
    auto too_large = [&] {
        return failed(why, EFBIG, "Larger than " + std::to_string(largest) + " bytes");
    };
    int64_t length = size(handle);
    bool ok = length < 0 || uint64_t(length) <= largest || too_large();
    // Room for what it holds at once (a recording of 64 MiB is not copied on the way).
    if (ok && length > 0) bytes.reserve(size_t(length) + 1);
    // One byte past the bound shows a file that grew beyond it.
    ok = ok && read_up_to(handle, largest < SIZE_MAX ? largest + 1 : largest, bytes, why);
    ok = ok && (bytes.size() <= largest || too_large());
    // Fewer bytes than it had when it was opened: another program cut it meanwhile.
    ok = ok && (length < 0 || bytes.size() >= uint64_t(length) ||
                failed(why, EAGAIN, "The file was cut short while it was read"));
    if (!ok) bytes.clear();
    return ok;
}

// Bytes into a staged file; false (the staged file removed) when they are not all there.
bool fill(Staged& staged, std::string_view bytes, Failure& why) {
    if (write(staged.handle, bytes.data(), bytes.size(), why) == long(bytes.size())) return true;
    discard(staged);
    return false;
}

} // namespace

constexpr char staged_mark[] = ".snarlwyrm-";
constexpr size_t staged_letters = 6;

std::string staged_name(const std::string& base, const std::string& letters) {
    return "." + base + staged_mark + letters + ".tmp";
}

bool is_staged_name(const std::string& name, const std::string& base) {
    const std::string start = "." + base + staged_mark;
    if (name.size() != start.size() + staged_letters + 4 ||
        name.compare(0, start.size(), start) != 0 || name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    for (size_t i = start.size(); i < start.size() + staged_letters; ++i)
        if (!((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= '0' && name[i] <= '9')))
            return false;
    return true;
}

bool read_whole(const std::string& path, size_t largest, std::string& bytes, Failure& why,
                Links links) {
    bytes.clear();
    int handle = open(path, Access::read, links, why);
    if (handle < 0) return false;
    bool ok = read_open(handle, largest, bytes, why);
    close(handle);
    return ok;
}

bool read_start(const std::string& path, size_t count, std::string& bytes, Failure& why,
                Links links) {
    bytes.clear();
    int handle = open(path, Access::read, links, why);
    if (handle < 0) return false;
    bool ok = read_up_to(handle, count, bytes, why);
    close(handle);
    if (!ok) bytes.clear();
    return ok;
}

bool write_whole(const std::string& path, std::string_view bytes, Target target, Failure& why) {
    Staged staged;
    if (!stage(path, target, staged, why) || !fill(staged, bytes, why)) return false;
    return place(staged, false, why) == Placed::yes;
}

bool update_whole(const std::string& path, size_t largest, int wait_ms, const Change& change,
                  Failure& why) {
    int waited = 0;
    // A lock another program holds, waited for through the host, `wait_ms` in all.
    auto wait_for = [&](const auto& try_it) {
        Locked locked;
        while ((locked = try_it()) == Locked::busy && waited < wait_ms) {
            host::wait_for_other_program(1);
            ++waited;
        }
        return locked;
    };
    auto too_long = [&] { return failed(why, EWOULDBLOCK, "Held by another program for too long"); };
    // In the line until the lock on the file the name holds is had: a program changing
    // the file again and again waits behind this one. Where there is no line, as before.
    Line line;
    if (wait_for([&] { return try_join_line(path, line); }) == Locked::busy) return too_long();
    struct Leave {
        Line& line;
        ~Leave() { leave_line(line); }
    } leave{line};
    // Another program may put a new file in the name's place between the open and the
    // lock, or make the first one between the look and the placing: then again. In the
    // line, only the one changing the file as this joined it does so (once), and a
    // program that takes no place in the line (a player's editor).
    for (int tries = 0; tries < 10; ++tries) {
        int handle = open(path, Access::read, Links::follow, why);
        if (handle < 0 && why.error != ENOENT) return false;
        if (handle < 0) { // the first file, made while in the line
            std::optional<std::string> bytes = change(nullptr);
            if (!bytes) return true;
            Staged staged;
            if (!stage(path, Target::the_file, staged, why) || !fill(staged, *bytes, why))
                return false;
            Placed placed = place(staged, true, why);
            if (placed == Placed::no && why.error == EEXIST) continue;
            return placed == Placed::yes;
        }
        Locked locked = wait_for([&] { return try_lock(handle, LockMode::exclusive); });
        // A file system without locks: changed as it would be without them.
        bool ok = locked != Locked::busy || too_long();
        if (ok && !still_named(handle, path)) {
            close(handle);
            continue;
        }
        leave_line(line); // the next in the line waits for this lock now
        std::string old;
        ok = ok && read_open(handle, largest, old, why);
        std::optional<std::string> bytes;
        if (ok) bytes = change(&old);
        // The new file takes the name while the lock on the old one is held.
        ok = ok && (!bytes || write_whole(path, *bytes, Target::the_file, why));
        close(handle);
        return ok;
    }
    return failed(why, EAGAIN, "Replaced again and again by another program");
}

// ---- The tests' switches, for every host alike

namespace {
bool folder_sync_to_fail = false;
int locks_fail_with = 0;
void (*hold_in_place)(bool aside) = nullptr;
int writes_to_fail = 0, writes_fail_with = 0;
} // namespace

void hold_before_naming(void (*hold)(bool aside)) {
    hold_in_place = hold;
}

void fail_next_folder_sync() {
    folder_sync_to_fail = true;
}

void fail_locks_with(int error) {
    locks_fail_with = error;
}

void fail_writes_with(int count, int error) {
    writes_to_fail = count;
    writes_fail_with = error;
}

void reset() {
    folder_sync_to_fail = false;
    locks_fail_with = 0;
    writes_to_fail = 0;
}

namespace shared {

std::string letters_of(uint64_t n) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (size_t i = 0; i < staged_letters; ++i, n /= sizeof letters - 1)
        s += letters[n % (sizeof letters - 1)];
    return s;
}

bool folder_sync_fails_now() {
    bool fails = folder_sync_to_fail;
    folder_sync_to_fail = false;
    return fails;
}

int lock_error() {
    return locks_fail_with;
}

bool write_fails_now(int& error) {
    if (writes_to_fail <= 0) return false;
    --writes_to_fail;
    error = writes_fail_with;
    return true;
}

void before_naming(bool aside) {
    if (hold_in_place) hold_in_place(aside);
}

} // namespace shared

} // namespace machine::core::host_files
