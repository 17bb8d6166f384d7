# Finds, in llvm-objdump's AT&T disassembly, every instruction that writes
# memory at a fixed address overlapping a site's bytes, whatever its operand
# form: a register or an immediate source, a store of any width that starts
# before the site or inside it, a read-modify-write, an x87 or vector store.
# Included by the checks, which run with cmake -P.
#
# The written address is the memory operand's displacement; an operand that
# adds registers to it is taken at the displacement too, so a store through
# an index near the site counts rather than slips by.

# Instructions whose memory operand, last in AT&T order, they only read.
set(SITE_STORES_READ_ONLY
    "^(cmp|test|bt)[bwlq]?$"
    "^(push|call|jmp|lcall|ljmp)[wlq]?$"
    "^(nop|prefetch|clflush)"
    "^f(i?ld|bld|i?add|i?subr?|i?mul|i?divr?|i?comp?|ucom|rstor)"
    "^i?(mul|div)[bwlq]?$")

# How many bytes an instruction writes, by mnemonic: the first row that
# matches gives it. Vector moves are sized by their register further down.
set(SITE_STORES_WIDTHS
    "^set[a-z]+$=1"
    "^cmpxchg8b$=8"
    "^cmpxchg16b$=16"
    "^fi(stp?|sttp)s$=2"
    "^fi(stp?|sttp)l$=4"
    "^fi(stp|sttp)ll$=8"
    "^fstp?s$=4"
    "^fstp?l$=8"
    "^f(stpt|bstp)$=10"
    "^fn?st(cw|sw)$=2"
    "^f(n?stenv|n?save|xsave)=512"
    "^v?movss$=4"
    "^v?movd$=4"
    "^v?movsd$=8"
    "^v?movq$=8"
    "^v?mov[lh]p[sd]$=8"
    "^[a-z]+b$=1"
    "^[a-z]+w$=2"
    "^[a-z]+l$=4"
    "^[a-z]+q$=8")
# The width of a vector store, by the register among its operands.
set(SITE_STORES_VECTOR_WIDTHS "%zmm=64" "%ymm=32" "%xmm=16")
# A store this check cannot size counts as this wide, so that it is found
# rather than missed.
set(SITE_STORES_UNKNOWN_WIDTH 64)

# Sets `out` to the width of the first of `rows` ("pattern=width") whose
# pattern `text` matches; leaves it unset when none does.
function(site_store_row_width rows text out)
    # if(MATCHES) resets CMAKE_MATCH_<n>, so each row's parts are kept first.
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${row}")
        set(pattern "${CMAKE_MATCH_1}")
        set(width ${CMAKE_MATCH_2})
        if(text MATCHES "${pattern}")
            set(${out} ${width} PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# The bytes `mnemonic` with `operands` writes.
function(site_store_width mnemonic operands out)
    # A caller's own `width` is seen here too, so it is cleared first.
    unset(width)
    site_store_row_width("${SITE_STORES_WIDTHS}" "${mnemonic}" width)
    if(NOT DEFINED width)
        site_store_row_width("${SITE_STORES_VECTOR_WIDTHS}" "${operands}" width)
    endif()
    if(NOT DEFINED width)
        set(width ${SITE_STORES_UNKNOWN_WIDTH})
    endif()
    set(${out} ${width} PARENT_SCOPE)
endfunction()

# Sets `out_writes` to the instructions of `disassembly` that write any of
# the `size` bytes from `site`, one "mnemonic operands" entry each, and
# `out_whole` to TRUE when there is exactly one and it is a single 4-byte
# move to the site itself, from a register or an immediate.
function(site_stores disassembly site size out_writes out_whole)
    math(EXPR site_end "${site} + ${size}")
    string(REPLACE "\n" ";" lines "${disassembly}")
    set(writes "")
    set(whole FALSE)
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^ *[0-9a-f]+:[ \t]+([a-z][a-z0-9]*)\t+([^#]*)")
            continue()
        endif()
        set(mnemonic ${CMAKE_MATCH_1})
        string(STRIP "${CMAKE_MATCH_2}" operands)
        # The memory operand written is the last one: [segment:]displacement[(registers)].
        if(NOT ", ${operands}" MATCHES ", \\*?(%[a-z]s:)?(-?[0-9]+)(\\([^)]*\\))?$")
            continue()
        endif()
        set(address ${CMAKE_MATCH_2})
        set(read_only FALSE)
        foreach(pattern IN LISTS SITE_STORES_READ_ONLY)
            if(mnemonic MATCHES "${pattern}")
                set(read_only TRUE)
            endif()
        endforeach()
        if(read_only)
            continue()
        endif()
        site_store_width(${mnemonic} "${operands}" width)
        math(EXPR end "${address} + ${width}")
        if(address LESS site_end AND site LESS end)
            list(APPEND writes "${mnemonic} ${operands}")
            set(whole_form "^movl (%e[a-z][a-z]|\\$-?[0-9]+), ${site}$")
            set(this_whole FALSE)
            if("${mnemonic} ${operands}" MATCHES "${whole_form}")
                set(this_whole TRUE)
            endif()
        endif()
    endforeach()
    list(LENGTH writes count)
    if(count EQUAL 1 AND this_whole)
        set(whole TRUE)
    endif()
    set(${out_writes} "${writes}" PARENT_SCOPE)
    set(${out_whole} ${whole} PARENT_SCOPE)
endfunction()
