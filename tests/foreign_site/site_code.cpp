// A DLL whose code covers the plugin's patch site: linked at 0x00740000,
// without relocation by ASLR and without the C runtime, its .text starts at
// 0x00741000 and is laid out by hand so that the exported function
// site_code begins at 0x00748744 as
//     B8 68 24 57 13    mov eax, 0x13572468
//     C3                ret
// Its immediate is the four bytes at 0x00748745, so a store there changes
// what the function returns. The code around it is int3 filler. Nothing
// else of the DLL comes before it in .text, which the test checks by the
// function's address.

asm(R"(
    .text
    .globl _entry@12
_entry@12:
    movl $1, %eax
    ret $12

    .org 0x00748744 - 0x00741000, 0xCC
    .globl _site_code
_site_code:
    movl $0x13572468, %eax
    ret
    .fill 0x100, 1, 0xCC

    .section .drectve
    .ascii " -export:site_code"
)");
