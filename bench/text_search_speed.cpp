// What finding the folder checks' words costs against reading a file: a
// file of program bytes (this program's own, repeated, with the words'
// letters broken wherever they happen to occur, so that the search never
// stops early) read in pieces as the check reads, without the search and
// with it, and the search alone over the bytes in memory.
// Run as: text_search_speed [MB]

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "check/program/text_search.h"

namespace {

using check::TextSearch;
using check::TextWord;

// Both the file reads and the in-memory search use this piece length, so the search gets pieces of
// the same size either way.
constexpr std::size_t kPiece = 1 << 20;
// Odd, so that the median is a real middle sample: index 4 of 9.
constexpr int kRounds = 9;

// The order matters, as found() is asked by position: 0, 1 and 2. Each word contains "asi" or
// "npu", the two letter groups that program_bytes() breaks; a word with neither would need its own
// group there.
std::vector<TextWord> folder_words() {
    return {{".asi", TextWord::Before::anything, TextWord::After::not_alnum},
            {"dinput8.dll", TextWord::Before::not_name_char, TextWord::After::anything},
            {"dinput8", TextWord::Before::not_name_char, TextWord::After::terminator}};
}

// Seconds from an arbitrary start, so only differences between two calls mean anything.
double now_s() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::vector<std::uint8_t> read_whole(const wchar_t* path) {
    std::vector<std::uint8_t> bytes;
    HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in != INVALID_HANDLE_VALUE) {
        bytes.resize(GetFileSize(in, nullptr));
        DWORD read = 0;
        ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(in);
    }
    return bytes;
}

// Program bytes of `size`, in which no word of the folder checks lies.
std::vector<std::uint8_t> program_bytes(std::size_t size) {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::vector<std::uint8_t> sample = read_whole(own);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    // Appends whole copies of the program and cuts the last one short, so that the result has
    // exactly `size` bytes.
    while (bytes.size() < size) {
        bytes.insert(
            bytes.end(), sample.begin(),
            sample.begin() + static_cast<std::ptrdiff_t>(std::min(sample.size(), size - bytes.size())));
    }
    // Runs after the repetition, so it also sees groups that form where two copies meet. Replacing
    // the middle letter breaks either case: ".ASI" becomes ".A#I" and "DInput8" becomes "DIn#ut8".
    // The '#' matches none of the letters tested, so later steps cannot take it for part of a
    // group.
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
        const auto lower = [&](std::size_t at) { return bytes[at] | 0x20; };
        if ((lower(i) == 'a' && lower(i + 1) == 's' && lower(i + 2) == 'i') ||
            (lower(i) == 'n' && lower(i + 1) == 'p' && lower(i + 2) == 'u')) {
            bytes[i + 1] = '#';
        }
    }
    return bytes;
}

// Times every round, the first included; taking the median keeps a few slow rounds from moving the
// figure.
double median_seconds(const std::function<void()>& work) {
    std::vector<double> samples;
    for (int round = 0; round < kRounds; ++round) {
        const double start = now_s();
        work();
        samples.push_back(now_s() - start);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Reads the file in pieces, handing each to `use`.
void read_in_pieces(const std::wstring& path, std::vector<std::uint8_t>& piece,
                    const std::function<void(const std::uint8_t*, std::size_t)>& use) {
    HANDLE in = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    DWORD read = 0;
    // The loop ends on a failed read or on zero bytes, which marks the end of the file. The last
    // piece may be short, so `use` gets the count that was read, not the buffer's size.
    while (ReadFile(in, piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr) != 0 && read != 0) {
        use(piece.data(), read);
    }
    CloseHandle(in);
}

}  // namespace

// Writes the prepared bytes to a temporary file, then times three kinds of work over the same
// data: reading alone, reading with the search, and searching the copy in memory. The first gives
// the base for the printed ratio.
int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const std::vector<std::uint8_t> bytes = program_bytes(megabytes << 20);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"vasperine-text-search-speed.bin";
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(out);

    std::vector<std::uint8_t> piece(kPiece);
    // Collects one byte from each piece, so that the read-only callback has a result that is used.
    // It takes the last byte, which exists because pieces of zero bytes are not handed on.
    std::uint32_t touched = 0;
    const double read_only = median_seconds([&] {
        read_in_pieces(path, piece,
                       [&](const std::uint8_t* data, std::size_t size) { touched += data[size - 1]; });
    });
    bool any_found = false;
    const double read_and_search = median_seconds([&] {
        // A new search in each round keeps matches and any text carried between pieces from
        // reaching the next round. Building it is part of the measured time.
        TextSearch search(folder_words());
        read_in_pieces(path, piece,
                       [&](const std::uint8_t* data, std::size_t size) { search.feed(data, size); });
        // Remembers a match from any round; the heading then warns that the figures do not stand
        // for a full search.
        any_found = any_found || search.found(0) || search.found(1) || search.found(2);
    });
    const double search_only = median_seconds([&] {
        TextSearch search(folder_words());
        // Steps through memory by whole pieces, with the last one cut to what is left.
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
            search.feed(bytes.data() + at, std::min(kPiece, bytes.size() - at));
        }
        any_found = any_found || search.found(0);
    });
    DeleteFileW(path.c_str());

    const double mb = static_cast<double>(bytes.size()) / (1 << 20);
    std::printf("%zu MB of program bytes in %zu KB pieces, %d rounds, medians%s\n", megabytes, kPiece >> 10,
                kRounds, any_found ? " (a word was found: the figures are too low)" : "");
    std::printf("read                 %8.1f MB/s\n", mb / read_only);
    // The ratio compares times, not speeds: 0.12 s with the search against 0.10 s without gives
    // 1.20.
    std::printf("read and search      %8.1f MB/s  ratio %.2f\n", mb / read_and_search,
                read_and_search / read_only);
    std::printf("search in memory     %8.1f MB/s\n", mb / search_only);
    // Makes the exit code depend on the sum. With the default 256 MB, nine rounds of 256 pieces
    // add at most 587,520, so the result is 0.
    return touched == 0xFFFFFFFF ? 1 : 0;
}
