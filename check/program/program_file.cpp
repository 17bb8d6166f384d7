#include "check/program/program_file.h"

#include <algorithm>
#include <cstring>

#include "check/platform/file_names.h"
#include "check/platform/mapped_memory.h"
#include "check/platform/system_folder.h"

namespace check {
namespace {

// The platform's loader gives a program of its own, from its system
// folder, for some names, even for a full path elsewhere.
bool system_folder_holds(std::wstring_view name) {
    return folder_holds_file(system_folder(), name);
}

}  // namespace

ProgramFile::~ProgramFile() = default;

OpenOutcome ProgramFile::open(const std::wstring& path, bool expect_dll) {
    full_path_ = full_path_of(path);
    const std::wstring& full = full_path_;
    unsigned long error = 0;
    const PathKind kind = path_kind(full, error);
    if (kind == PathKind::missing) {
        return {FileFault::cannot_open, error};
    }
    if (kind == PathKind::folder) {
        return {FileFault::folder, 0};
    }
    if (!file_.open(full, error)) {
        return {FileFault::cannot_open, error};
    }
    if (const FileFault fault = headers_.read(file_, expect_dll); fault != FileFault::none) {
        return {fault, 0};
    }
    headers_read();
    const std::wstring mapped_path = loader_path(full);
    if (mapped_path.size() >= kLoaderPathLimit) {
        return {FileFault::path_too_long, 0};
    }
    bool not_an_image = false;
    if (!mapping_.map(mapped_path, error, not_an_image)) {
        return not_an_image ? OpenOutcome{FileFault::not_a_program, 0}
                            : OpenOutcome{FileFault::cannot_open, error};
    }
    // The loader lays a file's headers out as they are stored: headers that
    // differ in any byte are another file's, the system's own program of
    // that name or the file as it was replaced after its headers were read.
    const std::vector<std::uint8_t>& stored = headers_.bytes();
    const std::uintptr_t base = mapping_.base();
    if (!mapped_readable(base, stored.size())) {
        return {FileFault::not_a_program, 0};
    }
    if (std::memcmp(stored.data(), reinterpret_cast<const void*>(base), stored.size()) != 0) {
        return {system_folder_holds(name_part(full)) ? FileFault::another_file : FileFault::changed, 0};
    }
    return {FileFault::none, 0};
}

std::wstring loader_path(const std::wstring& full_path) {
    if (name_part(full_path).find(L'.') == std::wstring_view::npos) {
        return full_path + L'.';
    }
    return full_path;
}

}  // namespace check
