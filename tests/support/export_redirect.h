#pragma once

// Points one export of a loaded module somewhere else for the guard's
// lifetime, so that every module whose imports the loader binds meanwhile
// calls the replacement, while modules bound earlier keep calling the
// original. Tests use it to watch what a DLL calls during its own load
// without changing the DLL.

#include <windows.h>

namespace export_redirect {

class Redirect {
public:
    Redirect(HMODULE module, const char* function, void* replacement);
    ~Redirect();
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    // False when `module` has no such export; nothing was changed then.
    bool active() const { return slot_ != nullptr; }
    // What the export resolved to before, forwarders followed as the loader
    // follows them.
    void* original() const { return original_; }

private:
    DWORD* slot_;
    DWORD saved_;
    void* original_;
};

}  // namespace export_redirect
