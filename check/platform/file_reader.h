#pragma once

// A file opened for reading only, shared with every other kind of access so
// that a running game, a launcher or an updater keeps its own hold on it as
// it is. The check reads the files of a game's folder through this alone:
// whole files in pieces of one fixed size, and small ranges at offsets.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace check {

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens `path`, a full path of any length. False with the platform's
    // error code when it cannot be opened.
    bool open(const std::wstring& path, unsigned long& error_code);

    std::uint64_t size() const { return size_; }

    // Every read stops at the file's size as it was when opened, so that an
    // entry that never ends (a device, a pipe) or a file that grows meanwhile
    // cannot hold the check.
    //
    // Copies up to `size` bytes from `offset` into `out` and gives how many
    // there were: fewer at the end of the file, none past it.
    std::size_t read_at(std::uint64_t offset, void* out, std::size_t size) const;

    // Gives the whole file to `take(bytes, size)` in order, one piece at a
    // time through `buffer`, of kPieceSize bytes, until the file ends or
    // `take` returns false.
    template <typename Take>
    void read_pieces(std::uint8_t* buffer, Take&& take) const;

    // The same for the bytes from `start` to `end` alone. Reads in order
    // through the handle's own position, which the platform reads about
    // twice as fast as at offsets: only one caller at a time.
    template <typename Take>
    void read_pieces(std::uint64_t start, std::uint64_t end, std::uint8_t* buffer, Take&& take) const;

    static constexpr std::size_t kPieceSize = 1 << 20;

private:
    // The file read from `offset` on, as the platform reads it fastest.
    bool seek(std::uint64_t offset) const;
    std::size_t read_next(void* out, std::size_t size) const;

    void* handle_ = nullptr;  // the platform's handle; none when not open
    std::uint64_t size_ = 0;
};

template <typename Take>
void ReadOnlyFile::read_pieces(std::uint8_t* buffer, Take&& take) const {
    read_pieces(0, size_, buffer, take);
}

template <typename Take>
void ReadOnlyFile::read_pieces(std::uint64_t start, std::uint64_t end, std::uint8_t* buffer,
                               Take&& take) const {
    end = std::min(end, size_);
    if (start >= end || !seek(start)) {
        return;
    }
    for (std::uint64_t left = end - start; left != 0;) {
        const std::size_t got =
            read_next(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(left, kPieceSize)));
        if (got == 0 || !take(static_cast<const std::uint8_t*>(buffer), got)) {
            return;
        }
        left -= got;
    }
}

// Whether an open failed with `error_code` as another program holds the
// file and shares it with no reader, as an updater or a scanner may.
bool held_by_another_program(unsigned long error_code);

}  // namespace check
