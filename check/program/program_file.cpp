#include "check/program/program_file.h"

#include <algorithm>
#include <cstring>

#include "check/platform/file_names.h"
#include "check/platform/mapped_memory.h"
#include "check/platform/numbers.h"

namespace check {
namespace {

// The platform's loader takes no path of MAX_PATH characters or more.
constexpr std::size_t kLongestLoaderPath = MAX_PATH - 1;

// The errors with which the loader tells that the file is no image it
// takes. Any other error is the platform's own trouble in getting at the
// file or mapping it (no access, no memory), and says nothing of the file.
constexpr DWORD kFormatErrors[] = {
    ERROR_BAD_FORMAT,
    ERROR_INVALID_EXE_SIGNATURE,
    ERROR_EXE_MARKED_INVALID,
    ERROR_BAD_EXE_FORMAT,
    ERROR_ITERATED_DATA_EXCEEDS_64k,
    ERROR_INVALID_MINALLOCSIZE,
    ERROR_EXE_MACHINE_TYPE_MISMATCH,
    ERROR_FILE_INVALID,
};

bool is_format_error(DWORD error) {
    return std::find(std::begin(kFormatErrors), std::end(kFormatErrors), error) != std::end(kFormatErrors);
}

// The platform's loader gives a program of its own, from its system
// folder, for some names, even for a full path elsewhere.
bool system_folder_holds(std::wstring_view name) {
    const UINT length = GetSystemDirectoryW(nullptr, 0);
    if (length == 0) {
        return false;
    }
    std::wstring folder(length, L'\0');
    folder.resize(GetSystemDirectoryW(folder.data(), length));
    const DWORD attributes = GetFileAttributesW(long_path_form(path_in(folder, name)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The loader marks the handle of a resource mapping in its low bits; the
// image's base is the handle without them.
std::uintptr_t image_base_of(HMODULE module) {
    return reinterpret_cast<std::uintptr_t>(module) & ~static_cast<std::uintptr_t>(3);
}

}  // namespace

ProgramFile::~ProgramFile() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

OpenOutcome ProgramFile::open(const std::wstring& path, bool expect_dll) {
    full_path_ = full_path_of(path);
    const std::wstring& full = full_path_;
    const DWORD attributes = GetFileAttributesW(long_path_form(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {FileFault::cannot_open, GetLastError()};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {FileFault::folder, 0};
    }
    unsigned long error = 0;
    if (!file_.open(full, error)) {
        return {FileFault::cannot_open, error};
    }
    if (const FileFault fault = headers_.read(file_, expect_dll); fault != FileFault::none) {
        return {fault, 0};
    }
    headers_read();
    const std::wstring mapped_path = loader_path(full);
    if (mapped_path.size() > kLongestLoaderPath) {
        return {FileFault::path_too_long, 0};
    }
    module_ = LoadLibraryExW(mapped_path.c_str(), nullptr,
                             LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
    if (module_ == nullptr) {
        const DWORD why = GetLastError();
        return is_format_error(why) ? OpenOutcome{FileFault::not_a_program, 0}
                                    : OpenOutcome{FileFault::cannot_open, why};
    }
    // The loader lays a file's headers out as they are stored: headers that
    // differ in any byte are another file's, the system's own program of
    // that name or the file as it was replaced after its headers were read.
    const std::vector<std::uint8_t>& stored = headers_.bytes();
    const std::uintptr_t base = image_base_of(module_);
    if (!mapped_readable(base, stored.size())) {
        return {FileFault::not_a_program, 0};
    }
    if (std::memcmp(stored.data(), reinterpret_cast<const void*>(base), stored.size()) != 0) {
        return {system_folder_holds(name_part(full)) ? FileFault::another_file : FileFault::changed, 0};
    }
    return {FileFault::none, 0};
}

std::wstring full_path_of(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    return full;
}

std::wstring loader_path(const std::wstring& full_path) {
    if (name_part(full_path).find(L'.') == std::wstring_view::npos) {
        return full_path + L'.';
    }
    return full_path;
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
