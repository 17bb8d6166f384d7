#include "unix_named_file.h"

#include <windows.h>

#include "tests/check/scratch_folder.h"

namespace {

// Wine's own export that gives the Unix path of a platform path.
using UnixPathOf = char*(CDECL*)(const wchar_t* path);

// The Unix path of a folder, or nothing where the platform has none.
std::string unix_folder_of(const std::wstring& folder) {
    FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr) {
        return "";
    }
    char* unix_folder = reinterpret_cast<UnixPathOf>(reinterpret_cast<void (*)()>(found))(folder.c_str());
    if (unix_folder == nullptr) {
        return "";
    }
    std::string path = unix_folder;
    HeapFree(GetProcessHeap(), 0, unix_folder);
    return path;
}

// The path through which Wine reaches a file by its Unix name, or nothing
// where the platform has no Unix paths.
std::wstring unix_path(const std::wstring& folder, const std::wstring& name) {
    const std::string unix_folder = unix_folder_of(folder);
    if (unix_folder.empty()) {
        return L"";
    }
    std::wstring path = L"\\\\?\\unix" + from_utf8(unix_folder);
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path + L"\\" + name;
}

}  // namespace

UnixNamedFile::UnixNamedFile(const std::wstring& folder, const std::wstring& name,
                             const std::vector<std::uint8_t>& bytes)
    : path_(unix_path(folder, name)) {
    if (path_.empty()) {
        return;
    }
    HANDLE out =
        CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    written_ = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
               written == bytes.size();
    CloseHandle(out);
}

UnixNamedFile::~UnixNamedFile() {
    if (!path_.empty()) {
        DeleteFileW(path_.c_str());
    }
}

UnixLink::UnixLink(const std::wstring& folder, const std::wstring& name, const std::string& target)
    : path_(folder + L"\\" + name) {
    const std::string unix_folder = unix_folder_of(folder);
    if (unix_folder.empty()) {
        return;
    }
    std::wstring command =
        L"/bin/ln -s " + from_utf8(target) + L" \"" + from_utf8(unix_folder) + L"/" + name + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process) == 0) {
        return;
    }
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine may tell of the Unix program's end before it has run: the link
    // is made once the folder lists it.
    for (int round = 0; round < 1000 && !made_; ++round) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(path_.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            made_ = true;
        } else {
            Sleep(10);
        }
    }
}

UnixLink::~UnixLink() {
    if (made_) {
        DeleteFileW(path_.c_str());
    }
}
