#include "program_file.h"

#include <algorithm>
#include <cstring>

#include "numbers.h"

namespace check {
namespace {

// The name the loader is given: a full path, so that it maps this very file
// rather than one of the same name on its search path, and with a trailing
// dot when the name has no extension, so that it does not look for a
// ".dll" of that name instead.
std::wstring loader_path(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    const std::size_t name = full.find_last_of(L"\\/");
    if (full.find(L'.', name == std::wstring::npos ? 0 : name) == std::wstring::npos) {
        full += L'.';
    }
    return full;
}

// A program's headers lie in its first page, as the loader maps it.
constexpr std::size_t kHeaderPage = 0x1000;

bool is_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_readable(const MEMORY_BASIC_INFORMATION& region) {
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return region.State == MEM_COMMIT && (region.Protect & kReadable) != 0 &&
           (region.Protect & PAGE_GUARD) == 0;
}

}  // namespace

MappedProgram::~MappedProgram() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

std::uintptr_t MappedProgram::base() const {
    return reinterpret_cast<std::uintptr_t>(module_) & ~static_cast<std::uintptr_t>(3);
}

const IMAGE_NT_HEADERS32& MappedProgram::headers() const {
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base());
    return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base() + static_cast<std::uintptr_t>(dos.e_lfanew));
}

bool MappedProgram::copy(std::uint32_t offset, void* out, std::size_t size) const {
    const std::uintptr_t begin = base() + offset;
    for (std::uintptr_t at = begin; at < begin + size;) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0 ||
            !is_readable(region)) {
            return false;
        }
        at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    std::memcpy(out, reinterpret_cast<const void*>(begin), size);
    return true;
}

MapOutcome MappedProgram::map(const std::wstring& path) {
    const std::wstring full_path = loader_path(path);
    if (is_folder(full_path)) {
        return {MapFailure::folder, 0};
    }
    HANDLE file =
        CreateFileW(full_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {MapFailure::cannot_open, GetLastError()};
    }
    std::uint8_t start[kHeaderPage];
    DWORD start_size = 0;
    const BOOL read = ReadFile(file, start, sizeof start, &start_size, nullptr);
    CloseHandle(file);
    if (read == 0) {
        return {MapFailure::cannot_open, GetLastError()};
    }

    module_ =
        LoadLibraryExW(full_path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
    if (module_ != nullptr) {
        // The loader lays a file's headers out as they are stored.
        const std::size_t compared =
            std::min<std::size_t>(start_size, headers().OptionalHeader.SizeOfHeaders);
        return {std::memcmp(start, reinterpret_cast<const void*>(base()), compared) == 0
                    ? MapFailure::none
                    : MapFailure::another_file,
                0};
    }
    // The loader of a 32-bit process may refuse to map a 64-bit image; the
    // platform's own classification of executables tells that case apart.
    DWORD type = 0;
    if (GetBinaryTypeW(full_path.c_str(), &type) != 0 && type == SCS_64BIT_BINARY) {
        return {MapFailure::sixty_four_bit, 0};
    }
    return {MapFailure::not_a_program, 0};
}

std::wstring platform_message(unsigned long error_code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error_code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 ? std::wstring(text, length) : L"error " + decimal(error_code);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return message;
}

}  // namespace check
