# What the checks on built files share: check() reports one check and
# counts the failures, finish_checks() fails the script when any failed;
# readobj(), file_header_traits() and imported_dlls() read a built file's
# headers. Included by
# the check scripts, which run with cmake -P.

# The count is a global property, so that a check made inside a function of
# a script counts as well as one made at its top level.
set_property(GLOBAL PROPERTY vasperine_check_failures 0)
# Reports one check; `condition` is the text of an if() condition.
function(check condition what)
    cmake_language(EVAL CODE "if(${condition})\nset(passed TRUE)\nelse()\nset(passed FALSE)\nendif()")
    if(passed)
        message(STATUS "ok   ${what}")
    else()
        message(STATUS "FAIL ${what}")
        get_property(failures GLOBAL PROPERTY vasperine_check_failures)
        math(EXPR failures "${failures} + 1")
        set_property(GLOBAL PROPERTY vasperine_check_failures ${failures})
    endif()
endfunction()

function(finish_checks)
    get_property(failures GLOBAL PROPERTY vasperine_check_failures)
    if(failures GREATER 0)
        message(FATAL_ERROR "${failures} check(s) failed")
    endif()
endfunction()

# What ${READOBJ} (llvm-readobj) prints for `file` with the options after it.
function(readobj out file)
    execute_process(COMMAND ${READOBJ} ${ARGN} ${file} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${READOBJ} ${ARGN} failed on ${file}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names of the DLLs that readobj's --coff-imports text lists, sorted.
function(imported_dlls out imports)
    string(REGEX MATCHALL "Import {\n  Name: [^\n]+" imported "${imports}")
    string(REGEX REPLACE "Import {\n  Name: " "" imported "${imported}")
    list(SORT imported CASE INSENSITIVE)
    set(${out} "${imported}" PARENT_SCOPE)
endfunction()

# Sets, in the caller's scope, what readobj's --file-headers text `headers`
# says of the traits every built file is checked for, each TRUE or FALSE:
# i386 (its machine), pe32 (the optional header's form), dll, aslr and dep.
function(file_header_traits headers)
    foreach(trait IN ITEMS "i386=Machine: IMAGE_FILE_MACHINE_I386" "pe32=Magic: 0x10B" "dll=IMAGE_FILE_DLL"
                           "aslr=IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE" "dep=IMAGE_DLL_CHARACTERISTICS_NX_COMPAT")
        string(REGEX MATCH "^([a-z0-9]+)=(.*)$" _ "${trait}")
        string(FIND "${headers}" "${CMAKE_MATCH_2}" at)
        if(at GREATER -1)
            set(${CMAKE_MATCH_1} TRUE PARENT_SCOPE)
        else()
            set(${CMAKE_MATCH_1} FALSE PARENT_SCOPE)
        endif()
    endforeach()
endfunction()
