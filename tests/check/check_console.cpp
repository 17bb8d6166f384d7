#include "check_console.h"

#include <algorithm>
#include <utility>

namespace {

constexpr DWORD kPatienceMs = 60000;
constexpr DWORD kPollMs = 5;

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

bool has_ended(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

bool out_of_patience(DWORD began) {
    return GetTickCount() - began > kPatienceMs;
}

}  // namespace

ConsoleRun::ConsoleRun(const std::wstring& program, const std::vector<std::wstring>& arguments,
                       const std::wstring& current_folder, Company company, std::vector<std::wstring> report,
                       short columns)
    : company_(company), report_(std::move(report)), columns_(columns) {
    const std::wstring line = command_line(program, arguments);
    const DWORD began = GetTickCount();
    for (;;) {
        start(program, line, current_folder);
        if (!fault_.empty()) {
            return;
        }
        const Joined joined = join();
        if (joined == Joined::in_time || joined == Joined::ended_first) {
            return;
        }
        close_all();
        if (joined == Joined::could_not || out_of_patience(began)) {
            fault_ = "the test could not reach the program's console before its report was whole";
            return;
        }
    }
}

ConsoleRun::~ConsoleRun() {
    close_all();
}

void ConsoleRun::start(const std::wstring& program, std::wstring line, const std::wstring& current_folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    descendants_ = std::make_unique<HeldByDescendants>();
    // A new console without a window, which is the program's own.
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       current_folder.c_str(), &startup, &process_) == 0) {
        fault_ = "cannot start the program, error " + std::to_string(GetLastError());
    }
    descendants_->let_go();
}

// Joins the program's console as soon as it has one and, unless the test
// is to stay, leaves it again; then reads the screen. A report not yet
// whole there means that the program decides with the test gone (or
// there). So does a report followed by more when the test has left: the
// program went on alone. Any other screen leaves it open.
ConsoleRun::Joined ConsoleRun::join() {
    const DWORD began = GetTickCount();
    // The test's own process may be on a console that the platform gave it,
    // and can join no other before it leaves that.
    FreeConsole();
    while (AttachConsole(process_.dwProcessId) == 0) {
        if (has_ended(process_.hProcess)) {
            return Joined::ended_first;
        }
        if (out_of_patience(began)) {
            return Joined::could_not;
        }
        Sleep(1);  // its console is not made yet
    }
    on_console_ = true;
    // Handles opened while on the console keep working after leaving it.
    screen_ = open_console(L"CONOUT$");
    keyboard_ = open_console(L"CONIN$");
    // Wine makes a console without a window at its own width, whatever the
    // program's start-up asks: the test narrows it, window then buffer,
    // and starts again when the program had written to it first.
    if (columns_ > 0 && !narrowed()) {
        return Joined::late;
    }
    if (company_ == Company::none) {
        FreeConsole();
        on_console_ = false;
    }
    const std::vector<std::wstring> now = details();
    if (now.empty()) {
        return Joined::late;  // its console is gone: the program has ended, and why is not known
    }
    const bool report_whole =
        now.size() > report_.size() && std::equal(report_.begin(), report_.end(), now.begin());
    if (!report_whole) {
        return Joined::in_time;
    }
    // The cursor rests on an empty line after the report until the program writes on.
    const bool went_on = now.size() > report_.size() + 1 || !now.back().empty();
    return company_ == Company::none && went_on ? Joined::in_time : Joined::late;
}

bool ConsoleRun::narrowed() const {
    const SMALL_RECT window{0, 0, static_cast<SHORT>(columns_ - 1), 24};
    if (SetConsoleWindowInfo(screen_, TRUE, &window) == 0 ||
        SetConsoleScreenBufferSize(screen_, COORD{columns_, 300}) == 0) {
        return false;
    }
    const std::vector<std::wstring> now = screen();
    return now.size() == 1 && now[0].empty();
}

bool ConsoleRun::shows(std::wstring_view text) {
    if (!fault_.empty()) {
        return false;
    }
    const DWORD began = GetTickCount();
    for (;;) {
        // Looked at first: text on a screen read after the end was written before it.
        const bool ended = has_ended(process_.hProcess);
        for (const std::wstring& line : screen()) {
            if (line.find(text) != std::wstring::npos) {
                return true;
            }
        }
        if (ended || out_of_patience(began)) {
            return false;
        }
        Sleep(kPollMs);
    }
}

std::vector<std::wstring> ConsoleRun::details() const {
    std::vector<std::wstring> lines = screen();
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::wstring& line) {
        return line.rfind(L"vasperine-check ", 0) == 0;
    });
    auto details = std::find_if(heading, lines.end(), [](const std::wstring& line) {
        return line.rfind(L"Details (paste all", 0) == 0;
    });
    if (details == lines.end()) {
        return lines;
    }
    // A heading that wraps goes on in lines indented four.
    ++details;
    while (details != lines.end() && details->rfind(L"    ", 0) == 0) {
        ++details;
    }
    std::vector<std::wstring> kept(lines.begin(), heading);
    kept.insert(kept.end(), details, lines.end());
    return kept;
}

std::vector<std::wstring> ConsoleRun::screen() const {
    std::vector<std::wstring> lines;
    CONSOLE_SCREEN_BUFFER_INFO shown;
    if (GetConsoleScreenBufferInfo(screen_, &shown) == 0) {
        return lines;
    }
    std::wstring row(static_cast<std::size_t>(shown.dwSize.X), L' ');
    for (int y = 0; y <= shown.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen_, row.data(), static_cast<DWORD>(row.size()),
                                    COORD{0, static_cast<SHORT>(y)}, &read);
        std::wstring line = row.substr(0, read);
        line.erase(line.find_last_not_of(L' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

void ConsoleRun::press_enter() const {
    INPUT_RECORD keys[2]{};
    for (INPUT_RECORD& key : keys) {
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent.wRepeatCount = 1;
        key.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        key.Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    keys[0].Event.KeyEvent.bKeyDown = TRUE;
    DWORD written = 0;
    WriteConsoleInputW(keyboard_, keys, 2, &written);
}

bool ConsoleRun::ends() {
    return fault_.empty() && WaitForSingleObject(process_.hProcess, kPatienceMs) == WAIT_OBJECT_0;
}

unsigned long ConsoleRun::exit_code() const {
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

void ConsoleRun::close_all() {
    if (process_.hProcess != nullptr) {
        if (!has_ended(process_.hProcess)) {
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, kPatienceMs);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        process_ = PROCESS_INFORMATION{};
    }
    for (HANDLE* handle : {&screen_, &keyboard_}) {
        if (*handle != INVALID_HANDLE_VALUE) {
            CloseHandle(*handle);
            *handle = INVALID_HANDLE_VALUE;
        }
    }
    if (on_console_) {
        FreeConsole();
        on_console_ = false;
    }
    // Its console host goes once the test has left the console too.
    if (descendants_ != nullptr) {
        descendants_->wait_until_gone();
        descendants_.reset();
    }
    SetStdHandle(STD_INPUT_HANDLE, own_input_);
    SetStdHandle(STD_OUTPUT_HANDLE, own_output_);
    SetStdHandle(STD_ERROR_HANDLE, own_error_);
}
