// A DLL that lies where a game's image would, at 0x00400000, and spans the
// plugin's patch site: linked there without relocation by ASLR and without
// the C runtime, with a zero-filled section that reaches past 0x00748745.
// Such a module sits at the game's base in a program whose own image lies
// elsewhere: a tool built with ASLR, a launcher with a big DLL.

#include <windows.h>

namespace {

// From the section's start, just after the headers and the entry's code,
// to well past the site. It is zero-filled, so the file stays small.
__attribute__((used)) unsigned char g_area[0x00350000];

}  // namespace

extern "C" BOOL WINAPI entry(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
