/*
 * Writes text to standard output in the form its handle takes, and can keep a console window open
 * until Enter is pressed. The kind of handle is looked up again for each write, and success means
 * that the whole text was accepted, not just that the call succeeded.
 */
#include "check/platform/output.h"

#include <windows.h>

#include <string>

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

// True when all of `text` was written.
bool write_text(const std::wstring& text) {
    HANDLE out = standard_output();
    if (is_console(out)) {
        DWORD written = 0;
        return WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
               written == text.size();
    }
    return write_utf8(out, text);
}

}  // namespace

bool write_line(const std::wstring& line) {
    return write_text(line + L"\r\n");
}

void hold_own_console_open() {
    DWORD processes[2];
    // The call returns the number of processes attached to the console, even when the array is too
    // small for them: 1 means this process alone, while a shell that started it makes at least 2.
    if (!is_console(standard_output()) || GetConsoleProcessList(processes, 2) != 1) {
        return;
    }
    write_text(L"Press Enter to close.");
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t typed[64];
    DWORD read = 0;
    // Reads up to the line's end; a closed input ends the wait as well.
    while (ReadConsoleW(in, typed, 64, &read, nullptr) != 0 && read != 0) {
        // Input longer than the 64-character buffer arrives in pieces, so reading goes on until
        // one holds the line's end.
        if (std::wstring(typed, read).find_first_of(L"\r\n") != std::wstring::npos) {
            break;
        }
    }
}

}  // namespace check
