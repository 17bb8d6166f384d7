# Fails when a file of the check outside check/platform/ can see a header of
# the platform (<windows.h>, <winternl.h>, <tlhelp32.h>...): every platform
# call stays in check/platform/, whose .cpp files alone include them. A
# header in angle brackets that ends in ".h" is the platform's, since the
# check takes the C and C++ libraries by their <cstdint> and <string>
# forms. The headers of check/platform/ are read as every other layer's,
# since the layers above include them, and so is every header of the
# project that such a file includes, to any depth:
#   cmake -DSOURCE_DIR=. -P check_platform.cmake
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(CHECK_DIR ${SOURCE_DIR}/check)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${CHECK_DIR}/*.h ${CHECK_DIR}/*.cpp)
set(platform_sources "")
foreach(source IN LISTS sources)
    if(source MATCHES "^check/platform/.*\\.cpp$")
        list(APPEND platform_sources ${source})
    endif()
endforeach()
list(REMOVE_ITEM sources ${platform_sources})

set(faults "")
set(read "")
# Reads `file` (relative to SOURCE_DIR) once, and the project's headers it
# includes, naming `from` as the file of the check through which it is seen.
function(read_includes file from)
    list(FIND read "${file}" seen)
    if(NOT seen EQUAL -1)
        return()
    endif()
    list(APPEND read "${file}")
    set(read "${read}" PARENT_SCOPE)
    file(STRINGS ${SOURCE_DIR}/${file} platform_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]*\\.h>")
    foreach(line IN LISTS platform_includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*(<[^>]*>).*" "\\1" header "${line}")
        if(file STREQUAL from)
            string(APPEND faults "  ${file} includes ${header}\n")
        else()
            string(APPEND faults "  ${from} includes ${file}, which includes ${header}\n")
        endif()
    endforeach()
    file(STRINGS ${SOURCE_DIR}/${file} project_includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(here ${file} DIRECTORY)
    foreach(line IN LISTS project_includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
        if(EXISTS ${SOURCE_DIR}/${included})
            set(next ${included})
        elseif(EXISTS ${SOURCE_DIR}/${here}/${included})
            file(RELATIVE_PATH next ${SOURCE_DIR} ${SOURCE_DIR}/${here}/${included})
        else()
            continue()
        endif()
        read_includes(${next} ${from})
    endforeach()
    set(read "${read}" PARENT_SCOPE)
    set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(source IN LISTS sources)
    # Each file of the check on its own, so that every one is named.
    set(read "")
    read_includes(${source} ${source})
endforeach()
if(faults)
    message(FATAL_ERROR "Platform headers outside check/platform/:\n${faults}")
endif()
