// The host's files on Windows. Paths are UTF-8 within the machine and UTF-16 here. A
// reparse point (a symbolic link, a junction) is refused where a POSIX host refuses a
// link. Files are opened to share reading, writing and deleting with other programs, so
// that a save elsewhere can put a new file in the place of one open here, as a rename
// does on POSIX. Locks are taken on one byte far past any game file's end, so that they
// bar other lockers only, never other programs' reads and writes (Windows's locks on a
// file's own bytes would bar those too).
#include <aclapi.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/core/host_files.h"
#include "machine/core/host_files_shared.h"

namespace machine::core::host_files {
namespace {

// The open files: handle n is files[n - first_handle]. Handles start above the DOS
// standard ones.
constexpr int first_handle = 5;
struct Open {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool writes = false;
};
std::vector<Open> files;

int remember(HANDLE file, bool writes) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].file == INVALID_HANDLE_VALUE) {
            files[i] = Open{file, writes};
            return int(i) + first_handle;
        }
    }
    files.push_back(Open{file, writes});
    return int(files.size()) - 1 + first_handle;
}
Open* lookup(int handle) {
    size_t i = size_t(handle - first_handle);
    if (handle < first_handle || i >= files.size() || files[i].file == INVALID_HANDLE_VALUE)
        return nullptr;
    return &files[i];
}
HANDLE file_of(int handle) {
    Open* o = lookup(handle);
    return o ? o->file : INVALID_HANDLE_VALUE;
}

// The system's error as the <cerrno> number a POSIX host gives for it.
int error_number(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_LOCK_VIOLATION:
        return EWOULDBLOCK;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return ENOTSUP;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EIO;
    }
}

bool failed(Failure& why, int error, const char* words = nullptr) {
    why.error = error;
    why.words = words ? words : std::strerror(error);
    errno = error;
    return false;
}
bool failed_now(Failure& why) {
    return failed(why, error_number(::GetLastError()));
}

// UTF-8 to UTF-16; an empty result for bytes that are not UTF-8.
std::wstring wide(const std::string& path) {
    if (path.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()),
                                  nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), w.data(),
                          n);
    return w;
}
std::string narrow(const std::wstring& path) {
    if (path.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), s.data(), n, nullptr,
                              nullptr);
    return s;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `path` for `access` (0 to look at it only) with `disposition`; the reparse point
// itself where links are refused.
HANDLE open_path(const std::string& path, DWORD access, DWORD disposition, Links links,
                 DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    std::wstring w = wide(path);
    if (w.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (links == Links::refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    return ::CreateFileW(w.c_str(), access, share_all, nullptr, disposition, flags, nullptr);
}

bool information(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return ::GetFileInformationByHandle(file, &info) != 0;
}
bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Where a name stands for another file (a symbolic link), the path of that file; the
// name itself otherwise, and for a file not there yet.
bool final_path(const std::string& name, std::string& path) {
    path = name;
    DWORD attributes = ::GetFileAttributesW(wide(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND) return true;
        errno = error_number(e);
        return false;
    }
    if (!is_link(attributes)) return true;
    HANDLE file = open_path(name, 0, OPEN_EXISTING, Links::follow);
    if (file == INVALID_HANDLE_VALUE) {
        errno = error_number(::GetLastError());
        return false;
    }
    wchar_t buffer[32768];
    DWORD n = ::GetFinalPathNameByHandleW(file, buffer, 32768, FILE_NAME_NORMALIZED);
    ::CloseHandle(file);
    if (n == 0 || n >= 32768) {
        errno = ELOOP;
        return false;
    }
    path = narrow(std::wstring(buffer, n));
    return true;
}

// Six letters or digits, for a name that no other file is likely to have; the exclusive
// create makes sure, and another try is made with new ones when the name is taken.
std::string unique_letters() {
    static uint64_t tries = 0;
    uint64_t n = 0;
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    n = (uint64_t(now.QuadPart) ^ uint64_t(::GetCurrentProcessId()) << 32) * 0x9E3779B97F4A7C15u +
        ++tries * 0xBF58476D1CE4E5B9u;
    return shared::letters_of(n);
}

// The byte that stands for the whole file in its locks: far past the end of any game
// file, so that a lock bars no reads or writes of the file's own bytes.
constexpr uint64_t lock_byte = uint64_t(1) << 62;

bool lock_file(HANDLE file, LockMode mode) {
    if (int error = shared::lock_error()) {
        errno = error;
        return false;
    }
    OVERLAPPED at{};
    at.Offset = DWORD(lock_byte);
    at.OffsetHigh = DWORD(lock_byte >> 32);
    DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (mode == LockMode::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::LockFileEx(file, flags, 0, 1, 0, &at)) return true;
    DWORD e = ::GetLastError();
    errno = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? EWOULDBLOCK : ENOLCK;
    return false;
}

// The owner and the permissions of `from` given to the open file `to`: a replacement
// keeps the file's own, not the folder's.
bool same_permissions(const std::string& from, HANDLE to) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    std::wstring w = wide(from);
    if (::GetNamedSecurityInfoW(w.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        (control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
    DWORD r = ::SetSecurityInfo(to, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    return r == ERROR_SUCCESS;
}

// Whether this user owns the open file.
bool owned_by_this_user(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool mine = false;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        alignas(8) unsigned char buffer[256];
        DWORD length = 0;
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length))
            mine = ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, owner) != 0;
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return mine;
}

} // namespace

int open(const std::string& path, Access access, Links links, Failure& why) {
    // What is there first: a folder is refused by name, a reparse point where links are.
    DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && access == Access::create_new)
        return failed(why, EEXIST), -1;
    if (attributes != INVALID_FILE_ATTRIBUTES && links == Links::refuse && is_link(attributes))
        return failed(why, ELOOP), -1;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failed(why, EISDIR), -1;
    if (attributes != INVALID_FILE_ATTRIBUTES && access == Access::write &&
        (attributes & FILE_ATTRIBUTE_READONLY))
        return failed(why, EACCES, "Read-only file"), -1;
    DWORD rights = access == Access::read ? GENERIC_READ : GENERIC_WRITE;
    HANDLE file =
        open_path(path, rights, access == Access::create_new ? CREATE_NEW : OPEN_EXISTING, links);
    if (file == INVALID_HANDLE_VALUE) return failed_now(why), -1;
    // A device (CON, NUL, a serial port) or a pipe in a file's place is not a file.
    BY_HANDLE_FILE_INFORMATION info{};
    bool fits = ::GetFileType(file) == FILE_TYPE_DISK || failed(why, EINVAL, "Not a regular file");
    fits = fits && (information(file, info) || failed_now(why));
    if (fits && links == Links::refuse && is_link(info.dwFileAttributes)) fits = failed(why, ELOOP);
    if (fits && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) fits = failed(why, EISDIR);
    if (!fits) {
        ::CloseHandle(file);
        return -1;
    }
    return remember(file, access != Access::read);
}

long read(int handle, void* buffer, size_t count, Failure& why) {
    HANDLE file = file_of(handle);
    if (file == INVALID_HANDLE_VALUE) return failed(why, EBADF), -1;
    DWORD n = 0;
    DWORD asked = count > 0x40000000 ? 0x40000000 : DWORD(count);
    if (!::ReadFile(file, buffer, asked, &n, nullptr)) return failed_now(why), -1;
    return long(n);
}

long write(int handle, const void* buffer, size_t count, Failure& why) {
    if (int error = 0; shared::write_fails_now(error)) {
        errno = error;
        return failed(why, error), -1;
    }
    HANDLE file = file_of(handle);
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return failed(why, EBADF), -1;
    }
    size_t done = 0;
    while (done < count) {
        DWORD n = 0;
        size_t left = count - done;
        DWORD asked = left > 0x40000000 ? 0x40000000 : DWORD(left);
        if (!::WriteFile(file, static_cast<const char*>(buffer) + done, asked, &n, nullptr) ||
            n == 0) {
            errno =
                n == 0 && ::GetLastError() == ERROR_SUCCESS ? EIO : error_number(::GetLastError());
            failed(why, errno);
            return done ? long(done) : -1;
        }
        done += n;
    }
    return long(done);
}

long seek(int handle, long offset, From from) {
    LARGE_INTEGER by{}, at{};
    by.QuadPart = offset;
    DWORD method = from == From::start     ? FILE_BEGIN
                   : from == From::current ? FILE_CURRENT
                                           : FILE_END;
    if (!::SetFilePointerEx(file_of(handle), by, &at, method)) return -1;
    return long(at.QuadPart);
}

bool truncate(int handle) {
    return ::SetEndOfFile(file_of(handle)) != 0;
}

int64_t size(int handle) {
    LARGE_INTEGER length{};
    return ::GetFileSizeEx(file_of(handle), &length) ? int64_t(length.QuadPart) : -1;
}

bool sync(int handle) {
    Open* o = lookup(handle);
    return o && (!o->writes || ::FlushFileBuffers(o->file));
}

bool close(int handle) {
    Open* o = lookup(handle);
    if (!o) return false;
    bool ok = !o->writes || ::FlushFileBuffers(o->file);
    ok = ::CloseHandle(o->file) && ok;
    *o = Open{};
    return ok;
}

Locked try_lock(int handle, LockMode mode) {
    if (lock_file(file_of(handle), mode)) return Locked::taken;
    return errno == EWOULDBLOCK ? Locked::busy : Locked::unsupported;
}

bool still_named(int handle, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION held{}, named{};
    HANDLE file = open_path(path, 0, OPEN_EXISTING, Links::follow);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool same =
        information(file_of(handle), held) && information(file, named) && same_file(held, named);
    ::CloseHandle(file);
    return same;
}

// The line is a named mutex of this user's session, named after the folder (a folder
// takes no lock of its own on Windows); a program that ends lets go of it, as of a lock.
Locked try_join_line(const std::string& path, Line& line) {
    leave_line(line);
    if (int error = shared::lock_error())
        return error == EWOULDBLOCK ? Locked::busy : Locked::unsupported;
    std::string target;
    if (!final_path(path, target)) return Locked::unsupported;
    std::wstring folder = wide(folder_of(target).empty() ? "." : folder_of(target));
    wchar_t full[32768];
    DWORD n = ::GetFullPathNameW(folder.c_str(), 32768, full, nullptr);
    if (n == 0 || n >= 32768) return Locked::unsupported;
    // One name for the folder however it is spelt: its full path in capitals, hashed
    // (FNV-1a), as a mutex's name may hold no backslash.
    ::CharUpperBuffW(full, n);
    uint64_t hash = 0xcbf29ce484222325u;
    for (DWORD i = 0; i < n; ++i) {
        if (full[i] == L'/') full[i] = L'\\';
        if (i + 1 == n && full[i] == L'\\') break;
        hash = (hash ^ uint64_t(full[i])) * 0x100000001b3u;
    }
    std::wstring name = L"Local\\snarlwyrm-line-";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += L"0123456789abcdef"[(hash >> shift) & 15];
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) return Locked::unsupported;
    DWORD r = ::WaitForSingleObject(mutex, 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
        line.handle = reinterpret_cast<intptr_t>(mutex);
        return Locked::taken;
    }
    ::CloseHandle(mutex);
    return r == WAIT_TIMEOUT ? Locked::busy : Locked::unsupported;
}

void leave_line(Line& line) {
    if (line.handle != -1) {
        HANDLE mutex = reinterpret_cast<HANDLE>(line.handle);
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }
    line.handle = -1;
}

Kind kind(const std::string& path, Links links) {
    DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD e = ::GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Kind::none : Kind::other;
    }
    if (is_link(attributes)) {
        if (links == Links::refuse) return Kind::link;
        // What the link leads to.
        HANDLE file = open_path(path, 0, OPEN_EXISTING, Links::follow, FILE_FLAG_BACKUP_SEMANTICS);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD e = ::GetLastError();
            return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Kind::none
                                                                          : Kind::other;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        bool known = information(file, info);
        bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
        ::CloseHandle(file);
        if (!known || !disk) return Kind::other;
        attributes = info.dwFileAttributes;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::folder : Kind::plain;
}

bool remove(const std::string& path) {
    return ::DeleteFileW(wide(path).c_str()) != 0;
}

bool stage(const std::string& name, Target target, Staged& staged, Failure& why, Links links) {
    staged = Staged{};
    std::string to = name;
    if (links == Links::refuse && target == Target::the_file && kind(name, links) == Kind::link)
        return failed(why, ELOOP);
    if (target == Target::the_file && !final_path(name, to)) return failed(why, errno);
    bool keep = target == Target::the_file;
    BY_HANDLE_FILE_INFORMATION old{};
    bool exists = false;
    if (keep) {
        HANDLE file = open_path(to, 0, OPEN_EXISTING, Links::follow, FILE_FLAG_BACKUP_SEMANTICS);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD e = ::GetLastError();
            if (e != ERROR_FILE_NOT_FOUND) return failed_now(why);
        } else {
            exists = true;
            bool known = information(file, old) && ::GetFileType(file) == FILE_TYPE_DISK;
            ::CloseHandle(file);
            if (!known || (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                return failed(why, EINVAL, "Not a regular file");
        }
    }
    if (exists && (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return failed(why, EACCES, "Read-only file");
    if (exists) { // this process may write it
        HANDLE file = open_path(to, GENERIC_WRITE, OPEN_EXISTING, Links::follow);
        if (file == INVALID_HANDLE_VALUE) return failed(why, EACCES, "Read-only file");
        ::CloseHandle(file);
    }
    // A file with other names would keep its old bytes under them: it is only written
    // over in place.
    if (exists && old.nNumberOfLinks != 1) return failed(why, EMLINK, "The file has other names");
    std::string folder = folder_of(to);
    std::string base = to.substr(folder.size());
    if (base.empty()) return failed(why, EISDIR);
    for (int tries = 0; tries < 100; ++tries) {
        // Made new here, never through a link or over a file that was there. Written
        // through to the disk; shared for reading (a look at it) and deleting (its move).
        // Hidden while it is made, as its leading dot hides it on other systems: a player
        // looking in the folder sees the table, not the save's work (place shows it).
        std::string path = folder + staged_name(base, unique_letters());
        std::wstring w = wide(path);
        HANDLE file = ::CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD e = ::GetLastError();
            if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
            return failed_now(why);
        }
        // Held while it is ours, so that another program's clearing of leftovers passes
        // it by. That program may have taken it for one in the moment before the lock:
        // then it is its to remove, and another name is made.
        bool held = lock_file(file, LockMode::exclusive);
        bool gone = !held && errno == EWOULDBLOCK;
        if (held) { // removed before the lock, it is no longer there by its name
            BY_HANDLE_FILE_INFORMATION mine{}, named{};
            HANDLE there = open_path(path, 0, OPEN_EXISTING, Links::refuse);
            gone = there == INVALID_HANDLE_VALUE || !information(file, mine) ||
                   !information(there, named) || !same_file(mine, named);
            if (there != INVALID_HANDLE_VALUE) ::CloseHandle(there);
        }
        if (gone) {
            ::CloseHandle(file);
            continue;
        }
        if (exists && !same_permissions(to, file)) {
            failed(why, EACCES, "The file's permissions could not be given to its replacement");
            ::CloseHandle(file);
            ::DeleteFileW(w.c_str());
            return false;
        }
        staged = Staged{remember(file, true), path, to};
        return true;
    }
    return failed(why, EEXIST);
}

// The name of the old file while it steps aside for its replacement, and the test for one.
std::string aside_name(const std::string& base) {
    std::string staged = staged_name(base, unique_letters());
    return staged.substr(0, staged.size() - 4) + ".old";
}
bool is_aside_name(const std::string& n, const std::string& base) {
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".old") == 0 &&
           is_staged_name(n.substr(0, n.size() - 4) + ".tmp", base);
}

// Windows renames no file over one that is open, and the games waiting for the table's
// lock hold it open. An open file may take another name, though: the old file steps aside
// to a name of its own, the new one takes the freed name, and the old one goes once the
// last program lets go of it (those waiting for its lock find that it is no longer the
// table and open the new one). A program ended between the two renames leaves the old
// file under its other name and none under its own: the next start puts it back
// (remove_leftovers).
bool place_beside_open_file(const std::string& target, const std::wstring& from) {
    std::string folder = folder_of(target);
    std::wstring to = wide(target);
    std::wstring aside = wide(folder + aside_name(target.substr(folder.size())));
    if (!::MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
    shared::before_naming(true);
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DWORD e = ::GetLastError();
        ::MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
        ::SetLastError(e);
        return false;
    }
    ::DeleteFileW(aside.c_str());
    return true;
}

Placed place(Staged& staged, bool only_where_none, Failure& why) {
    Staged s = staged;
    staged = Staged{};
    Open* o = lookup(s.handle);
    if (!o) return failed(why, EBADF), Placed::no;
    // Shown before it takes the name: a rename keeps a file's attributes, and the table
    // is no hidden file. A disk that keeps no attributes has none to clear (and were the
    // clearing to fail, the table would only stay hidden, read and saved all the same).
    FILE_BASIC_INFO shown{};
    shown.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(o->file, FileBasicInfo, &shown, sizeof shown);
    bool ok = ::FlushFileBuffers(o->file) || failed_now(why);
    // One rename, written through to the disk before it returns: over the old file, or
    // only where there is none (the system refuses it where the name is taken). A rename
    // rather than ReplaceFileW, which is several steps: a crash in between could leave
    // the name without a file.
    DWORD flags = MOVEFILE_WRITE_THROUGH | (only_where_none ? 0 : MOVEFILE_REPLACE_EXISTING);
    std::wstring from = wide(s.path), to = wide(s.target);
    if (ok) shared::before_naming(false);
    ok = ok && (::MoveFileExW(from.c_str(), to.c_str(), flags) ||
                (!only_where_none && ::GetLastError() == ERROR_ACCESS_DENIED &&
                 place_beside_open_file(s.target, from)) ||
                failed_now(why));
    // After the rename: the lock is held until it is done.
    ok = (::CloseHandle(o->file) || failed_now(why)) && ok;
    *o = Open{};
    if (!ok) {
        ::DeleteFileW(from.c_str());
        return Placed::no;
    }
    // The rename was written through, the folder's entry with it; a test may have the
    // folder's sync fail as a failing disk's would.
    if (!shared::folder_sync_fails_now()) return Placed::yes;
    failed(why, EIO, "The folder could not be synced");
    return Placed::not_durable;
}

bool discard(Staged& staged) {
    bool removed = false;
    if (Open* o = lookup(staged.handle)) {
        ::CloseHandle(o->file);
        *o = Open{};
        removed = ::DeleteFileW(wide(staged.path).c_str()) != 0;
    }
    staged = Staged{};
    return removed;
}

int remove_leftovers(const std::string& name, int64_t largest, Links links) {
    std::string target = name;
    if (links == Links::follow && !final_path(name, target)) return 0;
    std::string folder = folder_of(target);
    std::string base = target.substr(folder.size());
    WIN32_FIND_DATAW found{};
    // An old file left aside by a save ended between its renames: back in its place where
    // its name is free, else gone.
    HANDLE asides =
        ::FindFirstFileW(wide(folder + "." + base + ".snarlwyrm-*.old").c_str(), &found);
    if (asides != INVALID_HANDLE_VALUE) {
        do {
            std::string n = narrow(found.cFileName);
            if (!is_aside_name(n, base) || is_link(found.dwFileAttributes)) continue;
            std::wstring aside = wide(folder + n);
            if (!::MoveFileExW(aside.c_str(), wide(target).c_str(), MOVEFILE_WRITE_THROUGH))
                ::DeleteFileW(aside.c_str());
        } while (::FindNextFileW(asides, &found));
        ::FindClose(asides);
    }
    HANDLE search =
        ::FindFirstFileW(wide(folder + "." + base + ".snarlwyrm-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int removed = 0;
    do {
        std::string n = narrow(found.cFileName);
        if (!is_staged_name(n, base) || is_link(found.dwFileAttributes)) continue;
        HANDLE file = open_path(folder + n, GENERIC_READ | DELETE, OPEN_EXISTING, Links::refuse);
        if (file == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION info{};
        LARGE_INTEGER length{};
        // Only a plain file of ours, as large as a staged one gets, that nobody holds;
        // removed through the handle that was looked at, so that it is that very file.
        FILE_DISPOSITION_INFO gone{TRUE};
        if (::GetFileType(file) == FILE_TYPE_DISK && information(file, info) &&
            !is_link(info.dwFileAttributes) &&
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && ::GetFileSizeEx(file, &length) &&
            length.QuadPart <= largest && owned_by_this_user(file) &&
            lock_file(file, LockMode::exclusive) &&
            ::SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone))
            ++removed;
        ::CloseHandle(file);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return removed;
}

} // namespace machine::core::host_files
