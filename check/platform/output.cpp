#include "check/platform/output.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "check/platform/console_lines.h"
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
    // The first conversion only measures. Its result is 0 for empty text as well as on failure,
    // but write_line's text holds at least the line ending.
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

// The process's console, as the lines of the report reach it.
class PlatformConsole : public ConsoleScreen {
public:
    explicit PlatformConsole(HANDLE console) : console_(console) {}

    // The columns of the console's screen buffer, where its lines wrap.
    std::size_t columns() const override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (GetConsoleScreenBufferInfo(console_, &info) == 0 || info.dwSize.X <= 0) {
            return 0;
        }
        return static_cast<std::size_t>(info.dwSize.X);
    }

    std::size_t write(std::wstring_view text) override {
        DWORD written = 0;
        if (WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) == 0) {
            return 0;
        }
        return written;
    }

private:
    HANDLE console_;
};

// True when all of `text` was written.
bool write_text(const std::wstring& text) {
    HANDLE out = standard_output();
    if (!is_console(out)) {
        return write_utf8(out, text);
    }
    PlatformConsole console(out);
    return console.write(text) == text.size();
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

}  // namespace

bool write_line(const std::wstring& line) {
    return write_lines({line});
}

bool write_lines(const std::vector<std::wstring>& lines) {
    HANDLE out = standard_output();
    const bool console_out = is_console(out);
    PlatformConsole console(out);
    bool written = true;
    // Each line is a write of its own, so that a line the output loses is
    // one line lost, and those after it still come.
    for (const std::wstring& line : lines) {
        written =
            (console_out ? write_console_line(console, line) : write_utf8(out, line + L"\r\n")) && written;
    }
    return written;
}

void hold_own_console_open(const wchar_t* prompt) {
    DWORD processes[2];
    if (!is_console(standard_output()) || GetConsoleProcessList(processes, 2) != 1 || on_unix_terminal()) {
        return;
    }
    write_text(prompt);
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
