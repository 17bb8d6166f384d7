# Checks the built plugin file as a user's loader will see it:
#   cmake -DREADOBJ=llvm-readobj -DOBJDUMP=llvm-objdump -DPLUGIN=Vasperine.asi -DEMPTY=empty_dll.dll
#         -P check_plugin_file.cmake

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/site_stores.cmake)

# A PE32 DLL for 32-bit x86, relocatable (ASLR) and DEP compatible.
readobj(headers ${PLUGIN} --file-headers)
file_header_traits("${headers}")
check("i386" "machine is i386")
check("dll" "file is a DLL")
check("pe32" "optional header is PE32")
check("aslr" "dynamic base (ASLR)")
check("dep" "NX compatible (DEP)")

# No section both writable and executable.
readobj(sections ${PLUGIN} --sections)
# Brackets would keep a CMake list from splitting, so they go first.
string(REGEX REPLACE "[][]" "" sections "${sections}")
string(REPLACE "\n" ";" section_lines "${sections}")
set(section_count 0)
set(wx "")
foreach(line IN LISTS section_lines)
    if(line MATCHES "^ *Name: ([^ ]+)")
        set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ *Characteristics +\\(0x([0-9A-F]+)\\)")
        math(EXPR section_count "${section_count} + 1")
        math(EXPR exec_write "0x${CMAKE_MATCH_1} & 0xA0000000")
        if(exec_write EQUAL 0xA0000000)
            list(APPEND wx ${name})
        endif()
    endif()
endforeach()
check("section_count GREATER 0 AND NOT wx" "no writable and executable section (${section_count} sections; W+X: ${wx})")

# Nothing exported, by name or by ordinal.
readobj(exports ${PLUGIN} --coff-exports)
string(FIND "${exports}" "Export {" any_export)
check("any_export EQUAL -1" "exports nothing")

# No language runtime: only KERNEL32 imported, and of it only what the
# plugin itself calls; no TLS directory, no symbol table.
readobj(imports ${PLUGIN} --coff-imports)
imported_dlls(imported "${imports}")
string(REGEX MATCHALL "Symbol: [A-Za-z]+" functions "${imports}")
string(REPLACE "Symbol: " "" functions "${functions}")
list(REMOVE_DUPLICATES functions)
list(SORT functions)
check("imported STREQUAL \"KERNEL32.dll\"" "imports only KERNEL32.dll (${imported})")
check("functions STREQUAL \"GetModuleHandleA;SwitchToThread;VirtualProtect;VirtualQuery\""
      "imports only the functions the plugin calls (${functions})")
string(REGEX MATCH "TLSTableRVA: 0x0\n" no_tls "${headers}")
string(REGEX MATCH "PointerToSymbolTable: 0x0\n" no_symbol_table "${headers}")
string(REGEX MATCH "SymbolCount: 0\n" no_symbols "${headers}")
check("no_tls" "no TLS directory")
check("no_symbol_table AND no_symbols" "no symbol table")

# The patch is one 32-bit store to the site, so that host threads reading
# the site see the old value or the new one: of all the instructions that
# write any of the bytes at 0x00748745 (7636805), in any operand form and
# width, there is exactly one, a 4-byte move there.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${PLUGIN} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d failed on ${PLUGIN}")
endif()
site_stores("${code}" 7636805 4 site_writes whole_store)
check("whole_store" "one 4-byte store writes the patch site (${site_writes})")

# Two resources: the default manifest, RT_MANIFEST id 2, run as invoker, and
# the version, RT_VERSION id 1.
readobj(resources ${PLUGIN} --coff-resources)
string(REGEX MATCH "Total Number of Resources: ([0-9]+)" _ "${resources}")
set(resource_count ${CMAKE_MATCH_1})
string(REGEX MATCH "Type: MANIFEST \\(ID 24\\) \\[[^[]*\\[?[^N]*Name: \\(ID 2\\)" manifest_id2 "${resources}")
string(REGEX MATCH "Type: VERSIONINFO \\(ID 16\\) \\[[^[]*Name: \\(ID 1\\)" version_id1 "${resources}")
file(STRINGS ${PLUGIN} level REGEX "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")
check("resource_count EQUAL 2 AND manifest_id2 AND version_id1"
      "two resources, RT_MANIFEST with id 2 and RT_VERSION with id 1")
check("level" "manifest asks for asInvoker, uiAccess false")

# Small: at most half as large again as an empty DLL of the same toolchain.
file(SIZE ${PLUGIN} plugin_size)
file(SIZE ${EMPTY} empty_size)
math(EXPR ratio_x1000 "${plugin_size} * 1000 / ${empty_size}")
math(EXPR ratio_whole "${ratio_x1000} / 1000")
math(EXPR ratio_frac "${ratio_x1000} % 1000")
string(LENGTH "${ratio_frac}" frac_digits)
math(EXPR pad_len "3 - ${frac_digits}")
string(REPEAT "0" ${pad_len} pad)
check("ratio_x1000 LESS_EQUAL 1500"
      "size ${plugin_size} bytes, empty DLL ${empty_size} bytes: ratio ${ratio_whole}.${pad}${ratio_frac} (at most 1.5)")

# And small in itself: what the platform needs to map a DLL, the plugin's
# own code and data, its manifest and version.
check("plugin_size LESS_EQUAL 6144" "size ${plugin_size} bytes (at most 6144)")

finish_checks()
