// Where the window's game keeps its files on Windows: the player's own %APPDATA%\Snarlwyrm
// (the roaming application data), made when it is not there, its sessions' recordings in
// recordings\ there; the title picture is the
// one beside the program, copied in when the folder's is missing or another.
#include "machine/sdl/places.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "machine/core/host_files.h"
#include "machine/core/host_system.h"
#include "machine/core/terminal.h"

namespace machine::sdl::places {
namespace {

namespace files = core::host_files;

constexpr char picture[] = "SNARL14.PIC";
constexpr size_t largest_picture = 1 << 20; // far more than the title picture's bytes

std::string narrow(const wchar_t* text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring wide(const std::string& text) {
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, w.data(), n);
    return w;
}

// The folder the program's own file is in, with its last backslash.
std::string program_folder() {
    wchar_t path[32768];
    DWORD n = ::GetModuleFileNameW(nullptr, path, 32768);
    if (n == 0 || n >= 32768) return {};
    std::string s = narrow(path);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

std::string game_folder() {
    PWSTR roaming = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming) != S_OK)
        return {};
    std::string folder = narrow(roaming) + "\\Snarlwyrm";
    ::CoTaskMemFree(roaming);
    return folder;
}

// The title picture beside the program into the current folder, unless it is there
// already; a game starting at the same moment sees one picture or the other.
bool bring_picture() {
    std::string from = program_folder() + picture, bytes, here;
    files::Failure why;
    if (!files::read_whole(from, largest_picture, bytes, why)) {
        core::terminal_message("snarlwyrm: cannot read the title picture %s: %s\n", from.c_str(),
                               why.words.c_str());
        return true; // the game says it cannot read its picture, as anywhere
    }
    if (files::read_whole(picture, largest_picture, here, why) && here == bytes) return true;
    if (files::write_whole(picture, bytes, files::Target::the_name, why)) return true;
    core::terminal_message("snarlwyrm: cannot put the title picture into the game folder: %s\n",
                           why.words.c_str());
    return false;
}

} // namespace

std::string as_given(const std::string& path, const std::string& from) {
    bool absolute = (path.size() >= 1 && (path[0] == '\\' || path[0] == '/')) ||
                    (path.size() >= 2 && path[1] == ':');
    if (from.empty() || path.empty() || absolute) return path;
    return from + "\\" + path;
}

bool enter_game_folder(std::string& from) {
    wchar_t here[32768];
    DWORD n = ::GetCurrentDirectoryW(32768, here);
    from = n > 0 && n < 32768 ? narrow(here) : std::string();
    std::string folder = game_folder();
    if (folder.empty()) {
        core::terminal_message("snarlwyrm: Windows gives no application data folder: nowhere to keep the scores\n");
        return false;
    }
    // The outputs the player names, from where the player is, in the UTF-16 environment
    // that the game reads them from and its fresh processes inherit.
    for (const char* variable : {"SNARLWYRM_RECORD", "SNARLWYRM_FRAME_HASHES"}) {
        std::string value = core::host_system::environment(variable);
        if (!value.empty()) ::_wputenv_s(wide(variable).c_str(), wide(as_given(value, from)).c_str());
    }
    std::wstring w = wide(folder);
    if (!::CreateDirectoryW(w.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        core::terminal_message("snarlwyrm: cannot make the game folder %s\n", folder.c_str());
        return false;
    }
    if (!::SetCurrentDirectoryW(w.c_str())) {
        core::terminal_message("snarlwyrm: cannot enter the game folder %s\n", folder.c_str());
        return false;
    }
    return bring_picture();
}

std::string settings_file() {
    std::string folder = game_folder();
    return folder.empty() ? std::string() : folder + "\\settings.ini";
}

std::string recordings_folder() {
    std::string folder = game_folder();
    return folder.empty() ? std::string() : folder + "\\recordings";
}

const char* where_kept() {
    return "Scores, settings, screenshots and recordings are kept in %APPDATA%\\Snarlwyrm.\n"
           "README.txt beside the program tells the rest.\n";
}

} // namespace machine::sdl::places
