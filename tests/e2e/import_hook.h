#pragma once

// Redirects one imported function of a loaded module through its import
// address table, to watch what the module calls without changing it.

#include <windows.h>

namespace import_hook {

// Replaces `module`'s import of `function` from `dll` with `replacement`
// and returns the address it imported before; nullptr when there is none.
void* redirect(HMODULE module, const char* dll, const char* function, void* replacement);

}  // namespace import_hook
