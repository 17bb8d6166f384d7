#pragma once

// Runs a program of the build with its standard output captured, through a
// pipe or into a file, as a player's script would. The program has a
// console of its own all the same, as when a shortcut starts it with its
// output redirected, so that only the redirection keeps the check from
// waiting for Enter; its input reads nothing.

#include <string>
#include <vector>

struct Finished {
    std::string output;  // as the program wrote it, until its patience ran out
    unsigned long exit_code;
    bool ended;  // false when it was still running when its patience ran out, and was ended
};

// How long a run is given, unless told otherwise: a minute.
constexpr unsigned long kDefaultPatienceMs = 60000;

// A run lasts no longer than its patience and this, to end it and to let
// go of its output, whatever it does: it may never end, or leave its output
// open in a program that it started.
constexpr unsigned long kEndingGraceMs = 10000;

// The patience that a run may have: `wanted_ms`, or less as the test
// program nears the bound within which all its runs end.
unsigned long bounded_patience(unsigned long wanted_ms);

// Where the program's standard output goes: a pipe or a file the test
// reads, or somewhere that takes nothing: a full disk (where the platform
// has a device that is always full), a handle that names nothing, as a
// closed one, a pipe whose reading end is closed; or a pipe that takes,
// without waiting, each write that fits in its buffer of 1024 bytes and
// none of one that does not (telling so only by the count of bytes
// written), read once the program has ended.
enum class CapturedBy { pipe, file, full_disk, closed_handle, closed_pipe, pipe_without_wait };

Finished run_program(const std::wstring& program, const std::vector<std::wstring>& arguments,
                     const std::wstring& current_folder, CapturedBy captured_by = CapturedBy::pipe,
                     unsigned long patience_ms = kDefaultPatienceMs);

// Whether this platform has the device that CapturedBy::full_disk writes to.
bool has_full_disk_device();

// A pipe whose write end a started program inherits, and with it every
// process that inherits the program's handles: under Wine its console host,
// which outlives it a little, holding its current folder and its output
// open. The read end tells when all of them have gone.
class HeldByDescendants {
public:
    HeldByDescendants();
    ~HeldByDescendants();
    HeldByDescendants(const HeldByDescendants&) = delete;
    HeldByDescendants& operator=(const HeldByDescendants&) = delete;

    // Inherited by a program started with inherited handles from now on.
    void* inherited_end() const { return held_; }
    // Gives up the test's own hold, once the program holds its own.
    void let_go();
    // Waits, up to a minute or `patience_ms`, until no process holds the
    // pipe.
    void wait_until_gone(unsigned long patience_ms = kDefaultPatienceMs) const;

private:
    void* held_ = nullptr;
    void* watched_ = nullptr;
};

// The command line that starts `program` with each argument quoted.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments);

// The path named by an environment variable that CTest sets, as the
// platform spells it.
std::wstring build_file(const char* variable);

// Output split at its line ends, CR LF as the check writes them unless
// told otherwise.
std::vector<std::string> output_lines(const std::string& output, const std::string& line_end = "\r\n");

// The same without the answer, the lines from each folder's heading down
// to the heading of the details: what the report said before it gave its
// answer first, and says below it still. Lines printed before the first
// heading stay.
std::vector<std::string> details_lines(const std::string& output, const std::string& line_end = "\r\n");

// The answer alone: the report's lines up to its first blank line.
std::vector<std::string> answer_part(const std::string& output, const std::string& line_end = "\r\n");
