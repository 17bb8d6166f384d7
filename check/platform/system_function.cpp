/*
 * Looks up an export without loading the DLL or taking a reference that keeps it loaded.
 */
#include "check/platform/system_function.h"

#include <windows.h>

namespace check {

void* system_function_address(const wchar_t* dll, const char* name) {
    const HMODULE module = GetModuleHandleW(dll);
    return module == nullptr ? nullptr : reinterpret_cast<void*>(GetProcAddress(module, name));
}

}  // namespace check
