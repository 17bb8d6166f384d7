// Code that writes the patch site at 0x00748745 in many operand forms, one
// case to a symbol, for check_site_stores.cmake to run the plugin file's
// store count on. Compiled, never linked or run.

asm(R"(
    .text
    .globl case_register
case_register:
    movl %eax, 0x748745
    ret

    .globl case_immediate
case_immediate:
    movl $0xB43014, 0x748745
    ret

    .globl case_register_then_immediate
case_register_then_immediate:
    movl %eax, 0x748745
    movl $0xB43014, 0x748745
    ret

    .globl case_four_byte_stores
case_four_byte_stores:
    movb %al, 0x748745
    movb %ah, 0x748746
    movb $0xB4, 0x748747
    movb $0, 0x748748
    ret

    .globl case_wider_stores_from_before
case_wider_stores_from_before:
    movw %ax, 0x748744
    movl %eax, 0x748742
    movq %xmm0, 0x748741
    movups %xmm0, 0x748738
    vmovups %ymm0, 0x748730
    fstpl 0x748740
    ret

    .globl case_other_writers
case_other_writers:
    incl 0x748745
    addl $7, 0x748745
    orw $7, 0x748746
    popl 0x748745
    sete 0x748747
    xchgl %eax, 0x748745
    lock cmpxchgl %ecx, 0x748745
    shldl $3, %eax, 0x748745
    movnti %eax, 0x748745
    movss %xmm0, 0x748745
    fistps 0x748745
    movl %eax, %fs:0x748745
    movl %eax, 0x748745(,%ecx,4)
    ret

    .globl case_store_among_reads_and_neighbours
case_store_among_reads_and_neighbours:
    movl $0xB43014, 0x748745
    movb $1, 0x748744
    movb $1, 0x748749
    movl %eax, 0x748741
    movl 0x748745, %eax
    cmpl $1, 0x748745
    testb $1, 0x748746
    pushl 0x748745
    jmpl *0x748745
    movl $0x748745, %eax
    pushl $0x748745
    ret

    .globl case_no_store
case_no_store:
    movl 0x748745, %eax
    ret
)");
