// Numbered screenshots in the current directory.
#include "machine/core/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "machine/core/host_files.h"
#include "machine/core/png.h"
#include "machine/core/render.h"

namespace machine::core {
namespace {

// Saves the current screen as a PNG under the next free number in the current directory. The
// directory's names are scanned for the highest number in use, and the file is then created
// exclusively, so an existing file is not overwritten. The caller gets the file's name, or an
// empty string with the reason in errno.
constexpr char prefix[] = "snarlwyrm-";
constexpr char suffix[] = ".png";
constexpr unsigned highest_number = 999999999; // nine digits

// The number of a shot's name, 0 for any other name.
unsigned shot_number(const std::string& name) {
    constexpr size_t p = sizeof prefix - 1, s = sizeof suffix - 1;
    // The <= demands at least one character between prefix and suffix.
    if (name.size() <= p + s || name.compare(0, p, prefix) != 0 ||
        name.compare(name.size() - s, s, suffix) != 0)
        return 0;
    std::string digits = name.substr(p, name.size() - p - s);
    // Nine digits fit a 32-bit unsigned, so the sum below cannot overflow.
    if (digits.size() > 9) return 0;
    unsigned n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + unsigned(c - '0');
    }
    return n;
}

std::vector<std::string> directory_names() {
    std::vector<std::string> names;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(".", failed))
    {
        std::u8string name = entry.path().filename().u8string();
        names.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
    }
    return names;
}

} // namespace

// Four digits are a minimum: 7 gives 0007, 12345 stays whole. Nine digits make 23 characters,
// within the buffer.
std::string shot_file_name(unsigned number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04u%s", prefix, number, suffix);
    return name;
}

// Gaps are not filled: 1, 2 and 5 give 6. The result is 0 once the highest number is taken.
unsigned next_shot_number(const std::vector<std::string>& names) {
    unsigned highest = 0;
    for (const std::string& name : names) {
        unsigned n = shot_number(name);
        if (n > highest) highest = n;
    }
    return highest < highest_number ? highest + 1 : 0;
}

std::string save_numbered_shot() {
    Picture picture;
    render(picture, blink_phase()); // the screen at the moment of the key
    unsigned number = next_shot_number(directory_names());
    // Another program may take a name between the look and the create: then the next.
    std::string bytes;
    if (number != 0 && !png_bytes(picture, bytes)) return "";
    for (int attempt = 0; number != 0 && attempt < 100; ++attempt, ++number) {
        std::string name = shot_file_name(number);
        host_files::Failure why;
        int handle = host_files::open(name, host_files::Access::create_new,
                                      host_files::Links::refuse, why);
        if (handle < 0) {
            if (why.error == EEXIST && number < highest_number) continue;
            errno = why.error;
            return "";
        }
        bool ok =
            host_files::write(handle, bytes.data(), bytes.size(), why) == long(bytes.size());
        int error = ok ? 0 : why.error;
        ok = host_files::close(handle) && ok;
        if (!ok) {
            host_files::remove(name); // no half-written picture left behind
            errno = error ? error : EIO;
            return "";
        }
        return name;
    }
    if (number == 0) errno = EEXIST;
    return "";
}

std::string shot_folder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) return ".";
    std::u8string name = folder.u8string(); // the game's names are UTF-8 on every system
    return std::string(name.begin(), name.end());
}

} // namespace machine::core
