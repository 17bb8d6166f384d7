#pragma once

// A program file as the check reads it: its headers and bytes from the file
// itself, and a mapping by the platform's own loader as an image resource,
// which tells that the platform takes the file as an image and runs nothing
// of it. Nothing of the file changes.

#include <cstdint>
#include <string>

#include "check/platform/file_reader.h"
#include "check/platform/image_mapping.h"
#include "check/program/program_headers.h"

namespace check {

struct OpenOutcome {
    FileFault fault;
    unsigned long error_code;  // the platform's error code for cannot_open
};

class ProgramFile {
public:
    ProgramFile() = default;
    virtual ~ProgramFile();
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;

    // Opens `path`, reads and checks its headers for a program (or, with
    // `expect_dll`, a DLL) and maps it. The rest of the interface needs an
    // outcome without a fault.
    OpenOutcome open(const std::wstring& path, bool expect_dll = false);

    // The file's full path, as the platform resolves the path given.
    const std::wstring& full_path() const { return full_path_; }
    const ReadOnlyFile& file() const { return file_; }
    const ProgramHeaders& headers() const { return headers_; }

    // The loader's mapping, for the platform's resource calls.
    const ImageMapping& mapping() const { return mapping_; }

protected:
    // Called between reading the file's headers and mapping it, the moment
    // at which another program replacing the file makes the two differ.
    // Tests replace the file here.
    virtual void headers_read() {}

private:
    std::wstring full_path_;
    ReadOnlyFile file_;
    ProgramHeaders headers_;
    ImageMapping mapping_;
};

// The full path that the platform's loader is given for `path`: a full path,
// so that it maps this very file rather than one of the same name on its
// search path, with a trailing dot when the name has no extension, so that
// it does not look for a ".dll" of that name instead.
std::wstring loader_path(const std::wstring& full_path);

}  // namespace check
