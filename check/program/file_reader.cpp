/*
 * Reads a file through one handle, either at a given offset, cut to the size taken at opening, or
 * onward from the handle's own position. A read_at moves that position too, so seek again before
 * the next read_next.
 */
#include "check/program/file_reader.h"

#include <algorithm>

namespace check {

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
    }
}

bool ReadOnlyFile::open(const std::wstring& path, unsigned long& error_code) {
    handle_ = CreateFileW(long_path_form(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size{};
    if (handle_ == INVALID_HANDLE_VALUE || GetFileSizeEx(handle_, &size) == 0) {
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
    // Keeps the subtraction below from wrapping. With 100 bytes in the file, 20 asked for at 90
    // become 10.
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

// 0 means the end of the file or a failed read alike.
std::size_t ReadOnlyFile::read_next(void* out, std::size_t size) const {
    DWORD got = 0;
    return ReadFile(handle_, out, static_cast<DWORD>(size), &got, nullptr) != 0 ? got : 0;
}

bool held_by_another_program(unsigned long error_code) {
    return error_code == ERROR_SHARING_VIOLATION;
}

// Windows takes a path with this prefix as it stands, resolving no "..", "/" or relative part, so
// the path must be full already.
std::wstring long_path_form(const std::wstring& full_path) {
    if (full_path.rfind(L"\\\\?\\", 0) == 0) {
        return full_path;
    }
    // A device path ("\\.\C:\...") takes that prefix in place of its own.
    if (full_path.rfind(L"\\\\.\\", 0) == 0) {
        return L"\\\\?\\" + full_path.substr(4);
    }
    // Tested last, since both prefixes above also begin with two backslashes: "\\server\share"
    // becomes "\\?\UNC\server\share".
    if (full_path.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full_path.substr(2);
    }
    return L"\\\\?\\" + full_path;
}

}  // namespace check
