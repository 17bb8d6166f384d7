#include "check/platform/output.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/platform/wine_settings.h"

namespace check {
namespace {

HANDLE standard_output() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

bool write_utf8(HANDLE out, const std::wstring& text) {
    const int wide_length = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return false;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, bytes.data(), length, nullptr, nullptr);
    DWORD written = 0;
    return WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
           written == bytes.size();
}

bool write_console(HANDLE out, const std::wstring& text) {
    DWORD written = 0;
    return WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
           written == text.size();
}

// True when all of `text` was written.
bool write_text(const std::wstring& text) {
    HANDLE out = standard_output();
    return is_console(out) ? write_console(out, text) : write_utf8(out, text);
}

// The columns of the console's screen buffer, where its lines wrap; 0 when
// it tells none.
std::size_t console_width(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console, &info) == 0 || info.dwSize.X <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(info.dwSize.X);
}

// Under Wine, a program started from a Unix terminal is alone on a console
// of Wine's making that shows its text in the terminal, which stays open
// after it: that console's window is one Wine never shows. A console of
// the program's own has a window that shows, or none at all when it was
// made without one. On Windows a console's window may be hidden and still
// be the one the player reads (a terminal's), so only Wine's counts.
bool on_unix_terminal() {
    HWND window = GetConsoleWindow();
    if (window == nullptr || !running_under_wine()) {
        return false;
    }
    // user32.dll is always the system's own; taken at run time, it adds no
    // DLL to the ones the check imports.
    using IsWindowVisibleCall = BOOL(WINAPI*)(HWND);
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    const auto is_visible = reinterpret_cast<IsWindowVisibleCall>(
        user32 == nullptr ? nullptr : reinterpret_cast<void*>(GetProcAddress(user32, "IsWindowVisible")));
    return is_visible != nullptr && is_visible(window) == 0;
}

// How much deeper than a line's own indent the rest of a wrapped line goes.
constexpr std::size_t kWrapIndent = 4;

// `line` in pieces of at most `width` characters, as a console shows it:
// broken at the last space that fits, the rest on lines indented
// kWrapIndent spaces deeper than the line's own indent. A word longer than
// a piece can hold is cut where the piece ends. A width too narrow for the
// deeper indent leaves the line whole.
std::vector<std::wstring> wrapped(const std::wstring& line, std::size_t width) {
    const std::size_t indent = std::min(line.find_first_not_of(L' '), line.size());
    const std::wstring deeper(indent + kWrapIndent, L' ');
    // Too narrow to hold the deeper indent and some words after it.
    if (width <= deeper.size() + kWrapIndent * 4) {
        return {line};
    }
    std::vector<std::wstring> pieces;
    std::wstring_view rest(line);
    std::wstring_view prefix;  // none on the first piece, which keeps its own indent
    for (;;) {
        const std::size_t room = width - prefix.size();
        if (rest.size() <= room) {
            pieces.push_back(std::wstring(prefix) + std::wstring(rest));
            return pieces;
        }
        // The last space that fits, past the line's own indent; a word
        // longer than a whole line is cut where the line ends.
        const std::size_t first_allowed = pieces.empty() ? indent + 1 : 1;
        std::size_t space = rest.find_last_of(L' ', room);
        std::size_t next = space + 1;
        if (space == std::wstring_view::npos || space < first_allowed) {
            // Not between the two halves of a character beyond the BMP.
            const bool splits_pair = rest[room - 1] >= 0xD800 && rest[room - 1] < 0xDC00;
            space = splits_pair ? room - 1 : room;
            next = space;
        }
        std::wstring_view piece = rest.substr(0, space);
        piece = piece.substr(0, piece.find_last_not_of(L' ') + 1);
        pieces.push_back(std::wstring(prefix) + std::wstring(piece));
        rest = rest.substr(next);
        rest.remove_prefix(std::min(rest.find_first_not_of(L' '), rest.size()));
        if (rest.empty()) {
            return pieces;
        }
        prefix = deeper;
    }
}

}  // namespace

bool write_line(const std::wstring& line) {
    HANDLE out = standard_output();
    if (!is_console(out)) {
        return write_utf8(out, line + L"\r\n");
    }
    // A console moves to its next line once its last column is written,
    // and the line's end would then leave an empty line: so a piece ends a
    // column short of the width.
    const std::size_t width = console_width(out);
    bool whole = true;
    for (const std::wstring& piece : width > 1 ? wrapped(line, width - 1) : std::vector<std::wstring>{line}) {
        whole = write_console(out, piece + L"\r\n") && whole;
    }
    return whole;
}

void hold_own_console_open() {
    DWORD processes[2];
    if (!is_console(standard_output()) || GetConsoleProcessList(processes, 2) != 1 || on_unix_terminal()) {
        return;
    }
    write_text(L"Press Enter to close.");
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t typed[64];
    DWORD read = 0;
    // Reads up to the line's end; a closed input ends the wait as well.
    while (ReadConsoleW(in, typed, 64, &read, nullptr) != 0 && read != 0) {
        if (std::wstring(typed, read).find_first_of(L"\r\n") != std::wstring::npos) {
            break;
        }
    }
}

}  // namespace check
