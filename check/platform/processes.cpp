#include "check/platform/processes.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

// KERNEL32's own module calls, which Windows 7 has, rather than PSAPI.dll's.
#define PSAPI_VERSION 2
#include <psapi.h>

#include "check/platform/remote_blocks.h"
#include "check/platform/system_folder.h"
#include "check/platform/system_function.h"

namespace check {
namespace {

// The rights the check asks for, and no other: to query the process, read
// its memory and wait for its end.
constexpr DWORD kReadOnlyRights = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE;

// The module list of a process that is loading or unloading a module may
// fail while its loader changes it; a few tries get past that.
constexpr int kModuleListTries = 5;

// The longest path the platform knows, in characters.
constexpr DWORD kLongestPath = 0x8000;

// The system's list of processes, as NtQuerySystemInformation gives it:
// one call, where the Toolhelp snapshot built on it costs under Wine four
// times as much (3.5 ms against 0.8 with a dozen processes), and names of
// any length. The entry's layout is that of a 32-bit process.
struct ProcessListEntry {
    std::uint32_t next_offset;  // NextEntryOffset: 0 for the last
    std::uint32_t threads;
    std::uint8_t times_and_counts[48];
    std::uint16_t name_bytes;  // ImageName
    std::uint16_t name_capacity;
    std::uint32_t name;
    std::int32_t base_priority;
    std::uint32_t process_id;  // UniqueProcessId
};
static_assert(sizeof(ProcessListEntry) == 0x48, "the entry's fields up to its id");

using QuerySystemInformationCall = LONG(WINAPI*)(int, void*, ULONG, ULONG*);

constexpr int kSystemProcessInformation = 5;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
// The list is asked for in a buffer of this size first, and in one as
// large as the platform says it needs while it says so, up to the last.
constexpr ULONG kFirstListBytes = 64 << 10;
constexpr ULONG kMostListBytes = 64 << 20;

// The full path of a module, however long: the buffer grows while the
// path may have been cut to fit it.
bool module_path(HANDLE process, HMODULE module, std::wstring& path) {
    for (DWORD capacity = MAX_PATH;; capacity *= 2) {
        path.assign(capacity, L'\0');
        const DWORD length = GetModuleFileNameExW(process, module, path.data(), capacity);
        if (length == 0) {
            return false;
        }
        if (length + 1 < capacity || capacity >= kLongestPath) {
            path.resize(length);
            return true;
        }
    }
}

// The process's modules as its own loader lists them, in load order, read
// from its memory in one pass: the platform's module calls walk the same
// list again for each module's path. The layouts are those of a 32-bit
// process, as the check and the games it reads are. False, leaving the
// listing to the platform's calls, when any read fails or the list makes
// no sense.
struct BasicInformation {
    LONG exit_status;
    std::uint32_t peb;
    std::uint32_t affinity_mask;
    LONG base_priority;
    std::uint32_t process_id;
    std::uint32_t parent_process_id;
};

using QueryInformationProcessCall = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

QueryInformationProcessCall query_information_process() {
    static const auto call =
        system_function<QueryInformationProcessCall>(L"ntdll.dll", "NtQueryInformationProcess");
    return call;
}

constexpr int kProcessBasicInformation = 0;
constexpr std::uint32_t kPebLoaderData = 0x0C;  // PEB::Ldr
constexpr std::uint32_t kLoadOrderList = 0x0C;  // PEB_LDR_DATA::InLoadOrderModuleList
constexpr std::size_t kMostModules = 8192;

// The fields of one LDR_DATA_TABLE_ENTRY, from its start.
struct LoaderEntry {
    std::uint32_t next;  // InLoadOrderLinks.Flink
    std::uint32_t previous;
    std::uint32_t other_links[4];
    std::uint32_t base;  // DllBase
    std::uint32_t entry_point;
    std::uint32_t size;        // SizeOfImage
    std::uint16_t path_bytes;  // FullDllName.Length
    std::uint16_t path_capacity;
    std::uint32_t path;  // FullDllName.Buffer
};

// Copies all `size` bytes at `address` in the process, or fails.
bool read_whole(HANDLE process, std::uintptr_t address, void* out, std::size_t size) {
    SIZE_T got = 0;
    return ReadProcessMemory(process, reinterpret_cast<const void*>(address), out, size, &got) != 0 &&
           got == size;
}

template <typename T>
bool read_at(RemoteBlocks& memory, std::uint32_t address, T& out) {
    unsigned long error = 0;
    return memory.read(address, &out, sizeof out, error);
}

constexpr std::uint32_t kPebParameters = 0x10;            // PEB::ProcessParameters
constexpr std::uint32_t kParametersCurrentFolder = 0x24;  // RTL_USER_PROCESS_PARAMETERS::CurrentDirectory

// A UNICODE_STRING of a 32-bit process.
struct ProcessText {
    std::uint16_t bytes;
    std::uint16_t capacity;
    std::uint32_t buffer;
};

// The entries and their paths lie close together in the process's heap:
// read through blocks, the list of hundreds of modules takes a few reads.
bool list_modules_from_loader(RemoteBlocks& memory, std::vector<ModuleEntry>& found) {
    found.clear();
    std::uint32_t peb = 0;
    std::uint32_t loader_data = 0;
    if (!memory.environment_block(peb) || peb == 0 || !read_at(memory, peb + kPebLoaderData, loader_data) ||
        loader_data == 0) {
        return false;
    }
    const std::uint32_t head = loader_data + kLoadOrderList;
    std::uint32_t link = 0;
    if (!read_at(memory, head, link)) {
        return false;
    }
    for (; link != head;) {
        LoaderEntry entry{};
        unsigned long error = 0;
        if (found.size() == kMostModules || link == 0 || !read_at(memory, link, entry) ||
            entry.path_bytes % 2 != 0) {
            return false;
        }
        std::wstring path(entry.path_bytes / 2, L'\0');
        if (!path.empty() && !memory.read(entry.path, path.data(), entry.path_bytes, error)) {
            return false;
        }
        const std::size_t slash = path.find_last_of(L"\\/");
        std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        found.push_back({entry.base, entry.size, std::move(name), std::move(path)});
        link = entry.next;
    }
    return !found.empty();
}

// One listing of the modules; false with the error when it failed.
bool list_modules(HANDLE process, std::vector<ModuleEntry>& found, unsigned long& error) {
    found.clear();
    std::vector<HMODULE> handles(64);
    DWORD needed = 0;
    for (;;) {
        const auto capacity = static_cast<DWORD>(handles.size()) * static_cast<DWORD>(sizeof(HMODULE));
        if (EnumProcessModules(process, handles.data(), capacity, &needed) == 0) {
            error = GetLastError();
            return false;
        }
        if (needed <= capacity) {
            break;
        }
        handles.resize(needed / sizeof(HMODULE) + 16);
    }
    handles.resize(needed / sizeof(HMODULE));
    for (HMODULE handle : handles) {
        MODULEINFO info{};
        std::wstring path;
        if (GetModuleInformation(process, handle, &info, sizeof info) == 0 ||
            !module_path(process, handle, path)) {
            error = GetLastError();
            return false;
        }
        const std::size_t slash = path.find_last_of(L"\\/");
        std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        found.push_back({reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll), info.SizeOfImage,
                         std::move(name), std::move(path)});
    }
    return true;
}

// The token calls, from the system folder's ADVAPI32.dll, which the check
// does not import: it keeps to KERNEL32's and the C runtime's DLLs.
struct TokenCalls {
    using OpenProcessTokenCall = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE*);
    using GetTokenInformationCall = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, void*, DWORD, DWORD*);
    OpenProcessTokenCall open_process_token = nullptr;
    GetTokenInformationCall get_token_information = nullptr;
};

const TokenCalls& token_calls() {
    static const TokenCalls calls = [] {
        TokenCalls found;
        HMODULE advapi = LoadLibraryW((system_folder() + L"\\advapi32.dll").c_str());
        if (advapi != nullptr) {
            found.open_process_token = reinterpret_cast<TokenCalls::OpenProcessTokenCall>(
                reinterpret_cast<void*>(GetProcAddress(advapi, "OpenProcessToken")));
            found.get_token_information = reinterpret_cast<TokenCalls::GetTokenInformationCall>(
                reinterpret_cast<void*>(GetProcAddress(advapi, "GetTokenInformation")));
        }
        return found;
    }();
    return calls;
}

Elevation token_elevation(HANDLE process) {
    const TokenCalls& calls = token_calls();
    HANDLE token = nullptr;
    if (calls.open_process_token == nullptr || calls.get_token_information == nullptr ||
        calls.open_process_token(process, TOKEN_QUERY, &token) == 0) {
        return Elevation::unknown;
    }
    TOKEN_ELEVATION elevation{};
    DWORD got = 0;
    const bool known =
        calls.get_token_information(token, TokenElevation, &elevation, sizeof elevation, &got) != 0;
    CloseHandle(token);
    if (!known) {
        return Elevation::unknown;
    }
    return elevation.TokenIsElevated != 0 ? Elevation::elevated : Elevation::not_elevated;
}

}  // namespace

bool ProcessPlatform::processes(std::vector<ProcessEntry>& found, unsigned long& error) const {
    found.clear();
    static const auto query =
        system_function<QuerySystemInformationCall>(L"ntdll.dll", "NtQuerySystemInformation");
    if (query == nullptr) {
        error = ERROR_PROC_NOT_FOUND;
        return false;
    }
    std::vector<std::uint8_t> list(kFirstListBytes);
    for (;;) {
        ULONG needed = 0;
        const LONG status =
            query(kSystemProcessInformation, list.data(), static_cast<ULONG>(list.size()), &needed);
        if (status >= 0) {
            break;
        }
        // Processes may start between two calls: a little more room.
        const std::size_t more = std::max<std::size_t>(std::size_t{needed} + (16 << 10), list.size() * 2);
        if (status != kStatusInfoLengthMismatch || more > kMostListBytes) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
        list.assign(more, 0);
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(list.data());
    for (std::size_t at = 0; at <= list.size() - sizeof(ProcessListEntry);) {
        ProcessListEntry entry{};
        std::memcpy(&entry, list.data() + at, sizeof entry);
        // The name lies in the same buffer; one that does not is taken for
        // none.
        std::wstring name;
        if (entry.name != 0 && entry.name >= start && entry.name - start <= list.size() &&
            list.size() - (entry.name - start) >= entry.name_bytes) {
            name.assign(entry.name_bytes / 2, L'\0');
            std::memcpy(name.data(), list.data() + (entry.name - start), name.size() * sizeof(wchar_t));
        }
        found.push_back({entry.process_id, std::move(name)});
        if (entry.next_offset == 0) {
            break;
        }
        at += entry.next_offset;
    }
    return true;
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

bool ProcessPlatform::modules(ProcessHandle process, RemoteBlocks& memory, std::vector<ModuleEntry>& found,
                              unsigned long& error) const {
    if (list_modules_from_loader(memory, found)) {
        return true;
    }
    for (int tries = 1;; ++tries) {
        if (list_modules(process, found, error)) {
            return true;
        }
        if (tries == kModuleListTries) {
            found.clear();
            return false;
        }
    }
}

bool ProcessPlatform::read(ProcessHandle process, std::uintptr_t address, void* out, std::size_t size,
                           unsigned long& error) const {
    if (read_whole(process, address, out, size)) {
        return true;
    }
    error = GetLastError();
    return false;
}

bool ProcessPlatform::environment_block(ProcessHandle process, std::uint32_t& address) const {
    QueryInformationProcessCall query = query_information_process();
    BasicInformation basic{};
    ULONG got = 0;
    if (query == nullptr || query(process, kProcessBasicInformation, &basic, sizeof basic, &got) < 0 ||
        got != sizeof basic) {
        return false;
    }
    address = basic.peb;
    return true;
}

bool ProcessPlatform::has_ended(ProcessHandle process, unsigned long wait_ms) const {
    if (WaitForSingleObject(process, wait_ms) == WAIT_OBJECT_0) {
        return true;
    }
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
}

bool ProcessPlatform::run_time_ms(ProcessHandle process, std::uint64_t& ms) const {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (GetProcessTimes(process, &created, &exited, &kernel, &user) == 0) {
        return false;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    };
    // In units of 100 ns; a clock set back makes it none.
    ms = ticks(now) > ticks(created) ? (ticks(now) - ticks(created)) / 10000 : 0;
    return true;
}

bool ProcessPlatform::working_folder(RemoteBlocks& memory, std::wstring& folder) const {
    // The process's parameters, which its own loader keeps: the folder it
    // was started from, as a path ending in a backslash.
    std::uint32_t peb = 0;
    std::uint32_t parameters = 0;
    ProcessText text{};
    unsigned long error = 0;
    if (!memory.environment_block(peb) || peb == 0 || !read_at(memory, peb + kPebParameters, parameters) ||
        parameters == 0 || !read_at(memory, parameters + kParametersCurrentFolder, text) ||
        text.buffer == 0 || text.bytes == 0 || text.bytes % 2 != 0) {
        return false;
    }
    folder.assign(text.bytes / 2, L'\0');
    return memory.read(text.buffer, folder.data(), text.bytes, error);
}

Elevation ProcessPlatform::elevation(std::uint32_t id) const {
    // The least right there is: a process that refuses to be read may
    // still let its token be queried.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) {
        return Elevation::unknown;
    }
    const Elevation elevation = token_elevation(process);
    CloseHandle(process);
    return elevation;
}

Elevation ProcessPlatform::own_elevation() const {
    return token_elevation(GetCurrentProcess());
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

unsigned ProcessPlatform::parallel_calls() const {
    return UINT_MAX;
}

const ProcessPlatform& system_processes() {
    static const ProcessPlatform platform;
    return platform;
}

}  // namespace check
