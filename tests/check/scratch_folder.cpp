/*
 * Keeps one test's files in a folder of its own under the temporary folder, and reads files and
 * converts text for the comparisons. The constructor clears and makes the folder, write fills it
 * and the destructor deletes it through the same remove_tree. Both deletions use the long-form
 * path, while creating and writing go through the plain one. The UTF-8 pair measures the text
 * first, then converts it.
 */
#include "scratch_folder.h"

#include <windows.h>

namespace {

// Through the prefix that keeps each name as it is, the tree goes at any
// length and with folders whose names end in a dot.
const std::wstring kLongForm = L"\\\\?\\";

void remove_tree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // FindFirstFileW lists these two as well; following them would leave this folder or go
            // round in it.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = path + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                remove_tree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
    }
    // Windows removes only an empty folder, so the contents go first, and the search on it is
    // closed before this.
    RemoveDirectoryW(path.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount());
    // A leftover with the same process id and tick count is cleared first, so the test starts with
    // an empty folder.
    remove_tree(kLongForm + path_);
    CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() {
    remove_tree(kLongForm + path_);
}

std::wstring ScratchFolder::write(const std::wstring& name, const std::vector<std::uint8_t>& bytes) const {
    std::wstring path = file(name);
    HANDLE out =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(out);
    return path;
}

std::vector<std::uint8_t> read_file(const std::wstring& path) {
    std::vector<std::uint8_t> bytes;
    HANDLE in = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened reads as no bytes, the same as an empty one, so a caller cannot
    // tell them apart.
    if (in == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    bytes.resize(GetFileSize(in, nullptr));
    DWORD read = 0;
    ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(in);
    return bytes;
}

std::string utf8(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                        nullptr);
    return bytes;
}

std::wstring from_utf8(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}
