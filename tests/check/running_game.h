#pragma once

// A game that keeps running while a test checks it: the tests' own running
// host, started in a folder laid out like a game's, which tells when its
// loader has loaded the plugins and ends when the test tells it to, or when
// the test ends, however it ends.

#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/check/check_process.h"

// How the host is to be: readable, refusing to be read (though not run as
// administrator), or created suspended, never started until it is ended.
enum class HostState : std::uint8_t { readable, refusing, suspended };

class RunningGame {
public:
    // Starts `program` in `folder`, its current directory. With
    // `keep_site_block_free`, it starts through the tests' launcher, which
    // keeps the block at the patch site free of Wine's start-up memory. A
    // suspended host is ready at once, and tells nothing of its image.
    RunningGame(const std::wstring& program, const std::wstring& folder, bool keep_site_block_free = false,
                HostState state = HostState::readable);
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // Whether it said it was ready; the rest holds what it said.
    bool ready() const { return ready_; }
    std::uint32_t id() const { return id_; }
    std::uint32_t image_base() const { return image_base_; }
    std::uint32_t image_size() const { return image_size_; }
    bool owns_sites() const { return owns_sites_; }

    // Tells it to end and waits until it has; true when it ended by itself
    // with exit code 0. Ending it again gives the first answer.
    bool end();
    // Tells it to end, and does not wait: it ends a moment later.
    void begin_end();

private:
    PROCESS_INFORMATION started_{};  // the host, or the launcher that waits for it
    HANDLE tell_end_ = nullptr;      // its standard input's write end
    HeldByDescendants descendants_;
    bool suspended_ = false;
    bool ready_ = false;
    bool ended_ = false;
    bool ended_normally_ = false;
    std::uint32_t id_ = 0;
    std::uint32_t image_base_ = 0;
    std::uint32_t image_size_ = 0;
    bool owns_sites_ = false;
};

// What the check must leave as it was: the four bytes at the patch site
// (if they can be read at all) and a checksum of the main image's
// readable pages.
struct GameMemory {
    bool site_readable;
    std::uint32_t site;
    std::uint64_t image_checksum;

    bool operator==(const GameMemory& other) const {
        return site_readable == other.site_readable && site == other.site &&
               image_checksum == other.image_checksum;
    }
};

GameMemory memory_of(const RunningGame& game);
