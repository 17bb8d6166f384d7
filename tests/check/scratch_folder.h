#pragma once

// A fresh folder under the temporary folder for one test's files, removed
// with everything in it when the test ends.

#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name = L"vasperine-check-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Writes `bytes` to `name` in the folder and gives the file's path.
    std::wstring write(const std::wstring& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::wstring path_;
};

std::vector<std::uint8_t> read_file(const std::wstring& path);

// Text as UTF-8, and back, for comparing what the check prints.
std::string utf8(const std::wstring& text);
std::wstring from_utf8(const std::string& text);
