# Runs the plugin file's count of stores to the patch site on code that
# writes the site in many forms, one case to a symbol of site_store_forms.cpp:
#   cmake -DOBJDUMP=llvm-objdump -DFORMS=<its object file> -P check_site_stores.cmake

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/site_stores.cmake)

# case, instructions found writing the site, taken as the one 4-byte store
set(cases
    "register 1 TRUE"
    "immediate 1 TRUE"
    "register_then_immediate 2 FALSE"
    "four_byte_stores 4 FALSE"
    "wider_stores_from_before 6 FALSE"
    "other_writers 13 FALSE"
    "store_among_reads_and_neighbours 1 TRUE"
    "no_store 0 FALSE")
foreach(row IN LISTS cases)
    string(REPLACE " " ";" row "${row}")
    list(GET row 0 name)
    list(GET row 1 expected_count)
    list(GET row 2 expected_whole)
    execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn --disassemble-symbols=case_${name} ${FORMS}
                    OUTPUT_VARIABLE code RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT code MATCHES "<case_${name}>:")
        message(FATAL_ERROR "${OBJDUMP} cannot disassemble case_${name} in ${FORMS}")
    endif()
    site_stores("${code}" 7636805 4 writes whole)
    list(LENGTH writes count)
    check("count EQUAL expected_count AND \"${whole}\" STREQUAL \"${expected_whole}\""
          "${name}: ${count} write(s) to the site, one 4-byte store ${whole} (${writes})")
endforeach()
finish_checks()
