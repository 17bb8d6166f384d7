// The plain read that the folder report benchmark compares the check with:
// every file directly in a folder read once, start to end, in pieces of one
// size into one buffer, and nothing more. Exits 0 when every file was read.
// Run as: read_folder <folder>

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kPieceSize = 1024 * 1024;

bool read_through(const std::wstring& path, std::vector<char>& piece) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD read = 0;
    BOOL ok = TRUE;
    do {
        ok = ReadFile(file, piece.data(), kPieceSize, &read, nullptr);
    } while (ok != 0 && read != 0);
    CloseHandle(file);
    return ok != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::wstring folder = argv[1];
    std::vector<char> piece(kPieceSize);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 1;
    }
    int status = 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            !read_through(folder + L"\\" + found.cFileName, piece)) {
            status = 1;
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return status;
}
