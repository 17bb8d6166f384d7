#pragma once

// Which build of a DLL a process has loaded, told from the file of that
// name in the game's folder by three fields of their headers.

#include <string>

#include "check/platform/processes.h"
#include "check/running/opened_process.h"

namespace check {

// The three header fields that tell one build of a DLL from another, which
// the platform's loader leaves in memory as the file holds them.
struct BuildFields {
    std::uint32_t time_date_stamp;
    std::uint32_t size_of_image;
    std::uint32_t check_sum;

    bool operator==(const BuildFields& other) const {
        return time_date_stamp == other.time_date_stamp && size_of_image == other.size_of_image &&
               check_sum == other.check_sum;
    }
};

// The fields as the module's headers hold them in the process. False with
// `fault` when they cannot be read; headers that are not a 32-bit image's
// give fields that match no file.
bool module_fields(const OpenedProcess& process, const ModuleEntry& module, BuildFields& fields,
                   ReadFault& fault);

// The fields as the file at `path`, a DLL or else a program, holds them;
// false when it cannot be read.
bool file_fields(const std::wstring& path, BuildFields& fields, bool dll = true);

}  // namespace check
