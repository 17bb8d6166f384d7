#pragma once

// Watches the platform calls that a DLL makes while it is loaded: for the
// watch's lifetime, KERNEL32's VirtualProtect and GetModuleHandleA exports
// lead to recorders, so a module loaded meanwhile binds its imports to them
// and every call it makes is recorded and passed on. The DLL's file and
// code stay as they are; modules loaded earlier are not watched.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform_watch {

struct ProtectCall {
    std::uintptr_t address;
    std::size_t size;
    DWORD protection;  // the new protection asked for
    BOOL result;
};

// Whether the platform grants an opening to PAGE_EXECUTE_READWRITE.
enum class Opening { granted, refused };

// One watch at a time. A module bound while a watch lived keeps calling the
// recorders afterwards, which then only pass its calls on.
class Watch {
public:
    explicit Watch(Opening opening = Opening::granted);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // False when the exports could not be redirected.
    bool active() const;

    std::vector<ProtectCall> protect_calls() const;
    std::size_t module_handle_calls() const;
    // The protection calls whose range touches [begin, begin + size).
    std::vector<ProtectCall> protect_calls_touching(std::uintptr_t begin, std::size_t size) const;
};

}  // namespace platform_watch
