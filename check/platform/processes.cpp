#include "check/platform/processes.h"

// tlhelp32.h needs the types that windows.h declares first.
#include <windows.h>

#include <tlhelp32.h>

namespace check {
namespace {

// The rights the check asks for, and no other.
constexpr DWORD kReadOnlyRights = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;

// A module snapshot of a process that is starting or loading a module
// fails with ERROR_BAD_LENGTH until its module list holds still; a few
// tries get past that.
constexpr int kModuleSnapshotTries = 5;

class Snapshot {
public:
    Snapshot(DWORD what, DWORD process_id) : handle_(CreateToolhelp32Snapshot(what, process_id)) {}
    ~Snapshot() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
};

// True when a listing ended at its last entry rather than on a fault.
bool listed_to_the_end(unsigned long& error) {
    error = GetLastError();
    return error == ERROR_NO_MORE_FILES;
}

}  // namespace

bool ProcessPlatform::processes(std::vector<ProcessEntry>& found, unsigned long& error) const {
    found.clear();
    const Snapshot snapshot(TH32CS_SNAPPROCESS, 0);
    if (!snapshot.valid()) {
        error = GetLastError();
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.handle(), &entry); more != 0;
         more = Process32NextW(snapshot.handle(), &entry)) {
        found.push_back({entry.th32ProcessID, entry.szExeFile});
    }
    return listed_to_the_end(error);
}

std::uint32_t ProcessPlatform::own_process_id() const {
    return GetCurrentProcessId();
}

ProcessHandle ProcessPlatform::open(std::uint32_t id, unsigned long& error) const {
    HANDLE process = OpenProcess(kReadOnlyRights, FALSE, id);
    if (process == nullptr) {
        error = GetLastError();
    }
    return process;
}

void ProcessPlatform::close(ProcessHandle process) const {
    CloseHandle(process);
}

bool ProcessPlatform::image_path(ProcessHandle process, std::wstring& path, unsigned long& error) const {
    // A path of any length: the buffer grows until the whole path fits.
    for (DWORD capacity = MAX_PATH;; capacity *= 2) {
        std::wstring buffer(capacity, L'\0');
        DWORD length = capacity;
        if (QueryFullProcessImageNameW(process, 0, buffer.data(), &length) != 0) {
            path = buffer.substr(0, length);
            return true;
        }
        error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER || capacity >= 0x8000) {
            return false;
        }
    }
}

bool ProcessPlatform::modules(std::uint32_t id, std::vector<ModuleEntry>& found, unsigned long& error) const {
    found.clear();
    for (int tries = 0;; ++tries) {
        const Snapshot snapshot(TH32CS_SNAPMODULE, id);
        if (!snapshot.valid()) {
            error = GetLastError();
            if (error == ERROR_BAD_LENGTH && tries + 1 < kModuleSnapshotTries) {
                continue;
            }
            return false;
        }
        MODULEENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Module32FirstW(snapshot.handle(), &entry); more != 0;
             more = Module32NextW(snapshot.handle(), &entry)) {
            found.push_back({reinterpret_cast<std::uintptr_t>(entry.modBaseAddr), entry.modBaseSize,
                             entry.szModule, entry.szExePath});
        }
        return listed_to_the_end(error);
    }
}

bool ProcessPlatform::read(ProcessHandle process, std::uintptr_t address, void* out, std::size_t size,
                           unsigned long& error) const {
    SIZE_T got = 0;
    if (ReadProcessMemory(process, reinterpret_cast<const void*>(address), out, size, &got) != 0 &&
        got == size) {
        return true;
    }
    error = GetLastError();
    return false;
}

bool ProcessPlatform::has_ended(ProcessHandle process) const {
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
}

bool ProcessPlatform::file_identity(const std::wstring& path, FileIdentity& identity) const {
    // Opened for no access at all, shared with every kind: a running
    // program's file, which its process holds, opens all the same.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) {
        identity = {info.dwVolumeSerialNumber,
                    (std::uint64_t{info.nFileIndexHigh} << 32) | std::uint64_t{info.nFileIndexLow}};
    }
    return known;
}

const ProcessPlatform& system_processes() {
    static const ProcessPlatform platform;
    return platform;
}

}  // namespace check
