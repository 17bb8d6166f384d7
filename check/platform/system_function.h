#pragma once

// A function of a system DLL that every process has loaded (kernel32.dll,
// ntdll.dll), looked up at run time: one that some Windows the check runs
// on lacks, so that importing it would keep the check from starting there,
// or one that no import library offers, so that the check imports no other
// DLL.

namespace check {

// The address of `name` in the loaded DLL `dll`; nullptr where the DLL is
// not loaded or has no function of that name.
void* system_function_address(const wchar_t* dll, const char* name);

template <typename Function>
Function system_function(const wchar_t* dll, const char* name) {
    return reinterpret_cast<Function>(system_function_address(dll, name));
}

}  // namespace check
