// The plain read that the folder benchmarks compare the check with: the
// folder listed once, without short names and in large batches, down to
// three folders deep, and every program (.exe) and DLL directly in it and
// every .asi file listed anywhere read once, start to end, in pieces of one
// size into one buffer, and nothing more. Exits 0 when every such file was
// read.
// Run as: read_folder <folder>

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kPieceSize = 1024 * 1024;
constexpr int kDeepest = 3;

bool read_through(const std::wstring& path, std::vector<char>& piece) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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

bool has_extension(const std::wstring& name, const wchar_t* extension) {
    const std::size_t length = std::wstring(extension).size();
    return name.size() > length && lstrcmpiW(name.c_str() + name.size() - length, extension) == 0;
}

bool read_folder(const std::wstring& folder, int depth, std::vector<char>& piece) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool read = true;
    std::vector<std::wstring> folders;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (name != L"." && name != L"..") {
                folders.push_back(name);
            }
        } else if (has_extension(name, L".asi") ||
                   (depth == 0 && (has_extension(name, L".exe") || has_extension(name, L".dll")))) {
            read = read_through(folder + L"\\" + name, piece) && read;
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    for (const std::wstring& name : folders) {
        if (depth < kDeepest) {
            std::wstring inside = folder;
            inside += L'\\';
            inside += name;
            read = read_folder(inside, depth + 1, piece) && read;
        }
    }
    return read;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    std::vector<char> piece(kPieceSize);
    return read_folder(argv[1], 0, piece) ? 0 : 1;
}
