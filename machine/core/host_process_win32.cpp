// The watcher's fresh start on Windows, which has no fork: the program is started again
// with its own command line, and the shared block is a mapping of the paging file whose
// handle it inherits, named to it in SNARLWYRM_FRESH_PROCESS, from the folder the program
// was started in. Started so, the program plays at once, in its own first state, and
// ends with the play's status.
#include "machine/core/host_process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace machine::core::host_process {
namespace {
constexpr char variable[] = "SNARLWYRM_FRESH_PROCESS";
constexpr wchar_t wide_variable[] = L"SNARLWYRM_FRESH_PROCESS";

// The folder the program was started in, taken before anything runs: the game moves into
// its own folder, and a fresh process started from there took the player's names of
// files (a recording named from where the player was) for names in the game's folder.
std::wstring folder_started_in() {
    wchar_t here[32768];
    DWORD n = ::GetCurrentDirectoryW(32768, here);
    return n > 0 && n < 32768 ? std::wstring(here, n) : std::wstring();
}
const std::wstring started_in = folder_started_in();
} // namespace

int play_in_fresh_processes(size_t shared_size, int (*play)(void* shared),
                            bool (*again)(const void* shared), std::string& why) {
    if (const char* inherited = std::getenv(variable)) { // this is the new process
        auto mapping = reinterpret_cast<HANDLE>(std::strtoull(inherited, nullptr, 10));
        void* shared = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, shared_size);
        if (!shared) {
            why = "the shared memory cannot be reached";
            return -1;
        }
        int played = play(shared);
        std::fflush(nullptr);
        ::ExitProcess(UINT(played));
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                          DWORD(shared_size), nullptr);
    void* shared = mapping ? ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, shared_size) : nullptr;
    if (!shared) {
        why = "no memory to share";
        return -1;
    }
    ::SetEnvironmentVariableW(wide_variable,
                              std::to_wstring(reinterpret_cast<uintptr_t>(mapping)).c_str());
    wchar_t program[32768];
    DWORD n = ::GetModuleFileNameW(nullptr, program, 32768);
    if (n == 0 || n >= 32768) {
        why = "the program's own file cannot be found";
        return -1;
    }
    for (;;) {
        std::fflush(nullptr);
        std::wstring command = ::GetCommandLineW();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        if (!::CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              started_in.empty() ? nullptr : started_in.c_str(), &startup, &child)) {
            why = "the program cannot be started again (error " + std::to_string(::GetLastError()) + ")";
            return -1;
        }
        ::CloseHandle(child.hThread);
        ::WaitForSingleObject(child.hProcess, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(child.hProcess, &status);
        ::CloseHandle(child.hProcess);
        if (again(shared)) continue;
        // A play ends with a status of a byte; anything else is the system ending it.
        if (status <= 255) return int(status);
        why = "ended by the system (" + std::to_string(status) + ")";
        return -1;
    }
}

} // namespace machine::core::host_process
