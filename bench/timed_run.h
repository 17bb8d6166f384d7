#pragma once

// Whole-process runs, timed from before the start to after the end, each
// started the same way: as a script starts a program, without a console or
// input, its output and errors going to one file.

#include <cstddef>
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

// Runs each contender once, untimed, so that the file cache is warm for
// all, then `rounds` rounds in which they take turns, each round starting
// with the next one, so that drift in the machine's speed falls on all
// alike. `run(contender, timed)` makes one run; false as soon as one fails.
template <typename Contender, std::size_t Count, typename Run>
bool take_turns(Contender* (&contenders)[Count], int rounds, Run&& run) {
    for (Contender* contender : contenders) {
        if (!run(*contender, false)) {
            return false;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < Count; ++i) {
            if (!run(*contenders[(static_cast<std::size_t>(round) + i) % Count], true)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace bench
