#pragma once

// Whole-process runs, timed from before the start to after the end, each
// started the same way: as a script starts a program, without a console or
// input, its output and errors going to one file.

#include <string>

namespace bench {

struct FinishedRun {
    bool started;
    unsigned long exit_code;
    double milliseconds;
};

class ProgramRunner {
public:
    // Every run's output is added to the file at `output_path`, which
    // starts empty.
    explicit ProgramRunner(const std::wstring& output_path);
    ~ProgramRunner();
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    bool ready() const;

    // Runs `command_line` in `folder` to its end.
    FinishedRun run(const std::wstring& command_line, const std::wstring& folder) const;

private:
    void* output_;
};

}  // namespace bench
