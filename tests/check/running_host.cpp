// A stand-in for a game that keeps running while the check looks at it. It
// imports the tests' plugin loader, which loads every *.asi file of the
// current directory before main runs (or, built with
// RUNNING_HOST_IMPORTS_DINPUT8, a DLL of the system's name dinput8.dll in
// its place), then tells that it is ready on its standard output:
//   ready <process id> <image base> <image size> <owns the sites>    (in hex)
// Before that it lets other processes open it for the three rights that
// the check asks for alone: PROCESS_QUERY_LIMITED_INFORMATION,
// PROCESS_VM_READ and SYNCHRONIZE; so a check that asked to write,
// operate, suspend, start a thread, debug or query more would be refused.
// Started with `--refuse-reading`, it lets them query it and wait for it,
// but not read it, as games that guard against cheats do, though it does
// not run as administrator.
// It then waits until its standard input ends, which the test that started it
// does to end it, or the test's own end does for it. It then exits 0.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstring>

#include "samplehost/console.h"
#include "samplehost/host_sites.h"

#ifdef RUNNING_HOST_IMPORTS_DINPUT8
#include <dinput.h>
#else
#include "tests/loaders/asi_loader.h"
#endif

namespace {

// Kept where the compiler cannot drop it, so that the import stays and the
// platform loads the DLL before main. The function is never called.
void* volatile g_imported_function =
#ifdef RUNNING_HOST_IMPORTS_DINPUT8
    reinterpret_cast<void*>(&DirectInput8Create);
#else
    reinterpret_cast<void*>(&asi_loader_plugins_loaded);
#endif

// Everyone may query the process, wait for it and read its memory, no
// more; or, refusing to be read, query it and wait for it alone.
constexpr char kReadOnlyAccess[] = "D:P(A;;0x101010;;;WD)";
static_assert((PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE) == 0x101010,
              "the rights in kReadOnlyAccess");
constexpr char kQueryOnlyAccess[] = "D:P(A;;0x101000;;;WD)";
static_assert((PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE) == 0x101000,
              "the rights in kQueryOnlyAccess");

bool open_to(const char* rights) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(rights, SDDL_REVISION_1, &descriptor, nullptr) ==
        0) {
        return false;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL access = nullptr;
    const bool set = GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted) != 0 &&
                     SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, access, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

std::uint32_t image_size() {
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
    return nt->OptionalHeader.SizeOfImage;
}

}  // namespace

int main(int argc, char** argv) {
    const bool refuse_reading = argc > 1 && std::strcmp(argv[1], "--refuse-reading") == 0;
    if (g_imported_function == nullptr || !open_to(refuse_reading ? kQueryOnlyAccess : kReadOnlyAccess)) {
        return 2;
    }
    console::write("ready ");
    console::write_hex(GetCurrentProcessId(), 8);
    console::write(" ");
    console::write_hex(
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr))), 8);
    console::write(" ");
    console::write_hex(image_size(), 8);
    // The site area is in the image, as a game's code is; whether the patch
    // site is in it depends on the host's base.
    console::write(host_sites::owned_by_image() ? " 1\n" : " 0\n");
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) != 0 && got != 0) {
    }
    return 0;
}
