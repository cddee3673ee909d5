// The memory file set: names as the current directory's (plain, case as given), a
// handle per open with its own position, and a replacement that takes its file's place
// in one step or not at all.
#include "machine/core/memory_files.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace machine::core::memory_files {
namespace {

// Above any handle the host gives out, so that a mix-up cannot reach a real file.
constexpr int first_handle = 1 << 20;

struct Open {
    std::string name; // the file it reads or writes, or the one it is to replace
    bool writes = false;
    bool replacement = false;
    std::string bytes; // a replacement's own
    size_t position = 0;
};

bool in_use = false;
std::map<std::string, std::string> set;
std::map<int, Open> opens;
int next_handle = first_handle;

bool plain_name(const char* name) {
    if (!name || !*name || std::strlen(name) > 64) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

Open* find(int handle) {
    auto it = opens.find(handle);
    return it == opens.end() ? nullptr : &it->second;
}

// The bytes an open works on: a replacement's own, or its file's (gone if removed).
std::string* bytes_of(Open& o) {
    if (o.replacement) return &o.bytes;
    auto it = set.find(o.name);
    return it == set.end() ? nullptr : &it->second;
}

int add(Open o) {
    int handle = next_handle++;
    opens.emplace(handle, std::move(o));
    return handle;
}

} // namespace

void use(FileSet files) {
    set.clear();
    for (auto& [name, bytes] : files)
        set[name] = std::move(bytes);
    opens.clear();
    next_handle = first_handle;
    in_use = true;
}

void stop() {
    in_use = false;
    set.clear();
    opens.clear();
}

bool active() {
    return in_use;
}

FileSet files() {
    return FileSet(set.begin(), set.end());
}

int open(const char* name, OpenMode mode) {
    if (!plain_name(name)) return -1;
    bool exists = set.count(name) != 0;
    if (mode == OpenMode::create_new) {
        if (exists) return -1;
        set[name];
    } else if (!exists) {
        return -1;
    }
    Open o;
    o.name = name;
    o.writes = mode != OpenMode::read;
    return add(std::move(o));
}

long read(int handle, void* buffer, size_t count) {
    Open* o = find(handle);
    std::string* bytes = o ? bytes_of(*o) : nullptr;
    if (!bytes || o->writes) return -1;
    size_t n = o->position >= bytes->size() ? 0 : std::min(count, bytes->size() - o->position);
    std::memcpy(buffer, bytes->data() + o->position, n);
    o->position += n;
    return long(n);
}

long write(int handle, const void* buffer, size_t count) {
    Open* o = find(handle);
    std::string* bytes = o ? bytes_of(*o) : nullptr;
    if (!bytes || !o->writes) return -1;
    // A write past the end fills the gap with zeros, as a file system does.
    if (bytes->size() < o->position + count) bytes->resize(o->position + count);
    std::memcpy(bytes->data() + o->position, buffer, count);
    o->position += count;
    return long(count);
}

long seek(int handle, long offset, SeekFrom from) {
    Open* o = find(handle);
    std::string* bytes = o ? bytes_of(*o) : nullptr;
    if (!bytes) return -1;
    long base = from == SeekFrom::start     ? 0
                : from == SeekFrom::current ? long(o->position)
                                            : long(bytes->size());
    if (offset < -base) return -1;
    o->position = size_t(base + offset);
    return long(o->position);
}

bool truncate(int handle) {
    Open* o = find(handle);
    std::string* bytes = o ? bytes_of(*o) : nullptr;
    if (!bytes || !o->writes) return false;
    bytes->resize(o->position);
    return true;
}

bool close(int handle) {
    return opens.erase(handle) == 1; // a replacement never put in place goes with it
}

bool remove(const char* name) {
    return plain_name(name) && set.erase(name) == 1;
}

int create_replacement(const char* name) {
    if (!plain_name(name)) return -1;
    Open o;
    o.name = name;
    o.writes = true;
    o.replacement = true;
    return add(std::move(o));
}

bool replace_with(int handle) {
    Open* o = find(handle);
    if (!o || !o->replacement) return false;
    set[o->name] = std::move(o->bytes);
    opens.erase(handle);
    return true;
}

} // namespace machine::core::memory_files
