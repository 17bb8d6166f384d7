#pragma once

// A file whose name the platform's own calls refuse, such as one with a line
// end in it, as another system sharing a disk may make one. Under Wine it is
// made, and removed again, through the Unix path of its folder.

#include <cstdint>
#include <string>
#include <vector>

class UnixNamedFile {
public:
    UnixNamedFile(const std::wstring& folder, const std::wstring& name,
                  const std::vector<std::uint8_t>& bytes);
    ~UnixNamedFile();
    UnixNamedFile(const UnixNamedFile&) = delete;
    UnixNamedFile& operator=(const UnixNamedFile&) = delete;

    // False where the platform has no Unix paths, or the file could not be written.
    bool written() const { return written_; }

private:
    std::wstring path_;
    bool written_ = false;
};

// A Unix symbolic link named `name` in `folder` to the Unix path `target`
// (such as /dev/zero, a file that never ends), made by the system's own
// ln, which Wine starts as it starts any program. Removed when it goes.
class UnixLink {
public:
    UnixLink(const std::wstring& folder, const std::wstring& name, const std::string& target);
    ~UnixLink();
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;

    // False where the platform has no Unix paths, or the link was not made.
    bool made() const { return made_; }

private:
    std::wstring path_;
    bool made_ = false;
};
