#pragma once

// Runs a program of the build on a console of its own, as Explorer starts a
// console program that a player double-clicks or drops files onto (here a
// console without a window), and lets a test read that console's screen
// and press Enter on it, as the player would.
//
// To reach the console, the test joins it for a moment. The check decides
// whether it is alone on its console at its end, after its report, and the
// test being there then would change what it decides; so the test makes
// sure that it has left before (or, to stay as a shell would, joined
// before) the check's report is whole, and where it cannot be sure, starts
// the check again.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/check/check_process.h"

// Who else is on the program's console.
enum class Company {
    none,      // the program alone, as after a double-click
    the_test,  // the test too, as a shell that started the program from its console
};

class ConsoleRun {
public:
    // `report` is what the program shows before it decides, a line each
    // as the screen shows it. The console is `columns` wide; 0 leaves the
    // platform's width.
    ConsoleRun(const std::wstring& program, const std::vector<std::wstring>& arguments,
               const std::wstring& current_folder, Company company, std::vector<std::wstring> report,
               short columns = 0);
    ~ConsoleRun();
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    // Empty when the program started and its console was reached, else why not.
    const std::string& fault() const { return fault_; }

    // Waits until the screen holds `text` while the program runs: false when
    // the program ends first.
    bool shows(std::wstring_view text);

    // The screen's lines up to the cursor's, without their trailing blanks.
    // Readable while the program runs, and after its end when the test
    // stays on its console.
    std::vector<std::wstring> screen() const;

    // The screen without the answer that the report starts with: from the
    // first folder's heading to the heading of the details, wrapped or not.
    std::vector<std::wstring> details() const;

    void press_enter() const;

    // Waits for the program to end: false when it still runs after a minute.
    bool ends();
    unsigned long exit_code() const;

private:
    enum class Joined { in_time, late, ended_first, could_not };

    void start(const std::wstring& program, std::wstring line, const std::wstring& current_folder);
    Joined join();
    // Gives the console `columns_` columns: false when that fails or the
    // program has already written to it.
    bool narrowed() const;
    void close_all();

    Company company_;
    std::vector<std::wstring> report_;
    short columns_;
    std::string fault_;
    PROCESS_INFORMATION process_{};
    std::unique_ptr<HeldByDescendants> descendants_;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    HANDLE keyboard_ = INVALID_HANDLE_VALUE;
    bool on_console_ = false;
    // The test's own standard handles, which attaching to a console replaces
    // with the console's: put back when the test leaves it, so that what the
    // test writes afterwards still reaches its own output.
    HANDLE own_input_ = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE own_output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE own_error_ = GetStdHandle(STD_ERROR_HANDLE);
};
