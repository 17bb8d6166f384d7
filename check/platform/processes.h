#pragma once

// The platform's answers about the programs running now: the processes, as
// the system lists them (for which the check holds no handle), and,
// through a handle that may only query, read and wait for the process's
// end, the modules of each, as its own loader's list holds them (read from
// its memory in one pass and in blocks, as RemoteBlocks reads it), and its
// memory. Nothing here writes to a process, stops it, starts a thread in it
// or debugs it.
//
// The calls go through one class, so that tests can stand in for the
// platform where a real process cannot show a case: one that refuses to be
// read, one that ends while it is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace check {

class RemoteBlocks;

struct ProcessEntry {
    std::uint32_t id;
    std::wstring exe_name;  // the main image's file name, without its folder
};

struct ModuleEntry {
    std::uintptr_t base;
    std::uint32_t size;
    std::wstring name;  // the file name the process knows the module by
    std::wstring path;  // full
};

// A file as the file system knows it, whatever path names it: two paths
// name the same file when both parts agree.
struct FileIdentity {
    std::uint32_t volume_serial;
    std::uint64_t file_index;
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.volume_serial == b.volume_serial && a.file_index == b.file_index;
}

// A process opened for reading: PROCESS_QUERY_LIMITED_INFORMATION,
// PROCESS_VM_READ and SYNCHRONIZE, and no other right.
using ProcessHandle = void*;

// Whether a process runs with the rights of an administrator, as its
// token tells.
enum class Elevation : std::uint8_t {
    elevated,
    not_elevated,
    unknown,  // its token cannot be queried
};

class ProcessPlatform {
public:
    ProcessPlatform() = default;
    virtual ~ProcessPlatform() = default;
    ProcessPlatform(const ProcessPlatform&) = delete;
    ProcessPlatform& operator=(const ProcessPlatform&) = delete;

    // Every process running now; false with the platform's error code when
    // the snapshot cannot be taken.
    virtual bool processes(std::vector<ProcessEntry>& found, unsigned long& error) const;
    virtual std::uint32_t own_process_id() const;

    // Opens the process for reading only; nullptr with the error code.
    virtual ProcessHandle open(std::uint32_t id, unsigned long& error) const;
    virtual void close(ProcessHandle process) const;

    // The full path of the process's main image.
    virtual bool image_path(ProcessHandle process, std::wstring& path, unsigned long& error) const;

    // The process's modules, its main image first, as the process's own
    // loader lists them, with paths of any length, read through `memory`.
    // True with no module for a process whose loader has not listed any
    // yet.
    virtual bool modules(ProcessHandle process, RemoteBlocks& memory, std::vector<ModuleEntry>& found,
                         unsigned long& error) const;

    // The address of the process's environment block, where its loader's
    // data begins.
    virtual bool environment_block(ProcessHandle process, std::uint32_t& address) const;

    // Copies `size` bytes from `address` in the process; false, with the
    // error code, unless all of them could be read.
    virtual bool read(ProcessHandle process, std::uintptr_t address, void* out, std::size_t size,
                      unsigned long& error) const;

    // True once the process has ended, though its handle still names it,
    // or when it ends within `wait_ms`.
    virtual bool has_ended(ProcessHandle process, unsigned long wait_ms) const;

    // How long the process has run, in milliseconds; false when its times
    // cannot be queried.
    virtual bool run_time_ms(ProcessHandle process, std::uint64_t& ms) const;

    // The folder the process was started from, its current folder now, as
    // its parameters give it, read from its memory through `memory`: they
    // lie beside the module list's entries; false when it cannot be read.
    virtual bool working_folder(RemoteBlocks& memory, std::wstring& folder) const;

    // Whether the process `id`, or this one, runs elevated.
    virtual Elevation elevation(std::uint32_t id) const;
    virtual Elevation own_elevation() const;

    // The identity of the file at `path`, which may be in the long path form.
    virtual bool file_identity(const std::wstring& path, FileIdentity& identity) const;

    // How many threads may call it at once: the platform takes any number.
    virtual unsigned parallel_calls() const;
};

// The platform itself.
const ProcessPlatform& system_processes();

}  // namespace check
