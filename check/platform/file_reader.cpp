#include "check/platform/file_reader.h"

#include <windows.h>

#include <algorithm>

#include "check/platform/file_names.h"

namespace check {

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != nullptr) {
        CloseHandle(handle_);
    }
}

bool ReadOnlyFile::open(const std::wstring& path, unsigned long& error_code) {
    HANDLE handle = CreateFileW(long_path_form(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_code = GetLastError();
        return false;
    }
    handle_ = handle;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle_, &size) == 0) {
        error_code = GetLastError();
        return false;
    }
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::size_t ReadOnlyFile::read_at(std::uint64_t offset, void* out, std::size_t size) const {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (offset >= size_) {
        return 0;
    }
    const auto within = static_cast<DWORD>(std::min<std::uint64_t>(size, size_ - offset));
    if (ReadFile(handle_, out, within, &got, &at) == 0) {
        return 0;
    }
    return got;
}

bool ReadOnlyFile::seek(std::uint64_t offset) const {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0;
}

std::size_t ReadOnlyFile::read_next(void* out, std::size_t size) const {
    DWORD got = 0;
    return ReadFile(handle_, out, static_cast<DWORD>(size), &got, nullptr) != 0 ? got : 0;
}

bool held_by_another_program(unsigned long error_code) {
    return error_code == ERROR_SHARING_VIOLATION;
}

}  // namespace check
