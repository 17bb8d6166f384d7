# Fails unless CHANGELOG.md has one section per released version, each
# headed "## [x.y.z] - YYYY-MM-DD" and holding at least one entry, newest
# first, and its newest version is the project's:
#   cmake -DCHANGELOG=CHANGELOG.md -DVERSION=1.0.0 -P check_changelog.cmake
# A release then cannot go out with the previous release's changelog.

# Read as lines. A bracket left open in a line would keep a CMake list from
# splitting there, and a semicolon would split a line, so both stand aside
# as control characters while the lines are read.
file(READ ${CHANGELOG} text)
string(REPLACE "\r" "" text "${text}")
string(ASCII 1 open)
string(ASCII 2 close)
string(ASCII 3 semicolon)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open}" text "${text}")
string(REPLACE "]" "${close}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(date_form "[0-9][0-9][0-9][0-9]-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])")
set(heading_form "^## ${open}([0-9]+\\.[0-9]+\\.[0-9]+)${close} - (${date_form})$")

set(versions "")
set(previous_version "")
set(previous_date "")
set(section "")
set(entries 0)
# Called at the end of each section: a heading with nothing under it is no
# record of what changed.
macro(close_section)
    if(section AND entries EQUAL 0)
        message(FATAL_ERROR "CHANGELOG.md: the section of ${section} lists no change")
    endif()
endmacro()

foreach(line IN LISTS lines)
    if(line MATCHES "^## ")
        close_section()
        if(NOT line MATCHES "${heading_form}")
            string(REPLACE "${open}" "[" line "${line}")
            string(REPLACE "${close}" "]" line "${line}")
            message(FATAL_ERROR "CHANGELOG.md: '${line}' is not a release heading \"## [x.y.z] - YYYY-MM-DD\"")
        endif()
        set(version ${CMAKE_MATCH_1})
        set(date ${CMAKE_MATCH_2})
        if(previous_version AND NOT previous_version VERSION_GREATER version)
            message(FATAL_ERROR "CHANGELOG.md: ${version} comes after ${previous_version}: "
                                "one section per version, newest first")
        endif()
        if(previous_date AND date STRGREATER previous_date)
            message(FATAL_ERROR "CHANGELOG.md: ${version} of ${date} is older than ${previous_version} "
                                "but dated after it (${previous_date})")
        endif()
        list(APPEND versions ${version})
        set(previous_version ${version})
        set(previous_date ${date})
        set(section ${version})
        set(entries 0)
    elseif(section AND line MATCHES "^- ")
        math(EXPR entries "${entries} + 1")
    endif()
endforeach()
close_section()

if(NOT versions)
    message(FATAL_ERROR "CHANGELOG.md has no release section")
endif()
list(GET versions 0 newest)
if(NOT newest STREQUAL VERSION)
    message(FATAL_ERROR "the project's version is ${VERSION} but the newest section of CHANGELOG.md "
                        "is ${newest}: add the section of ${VERSION}")
endif()
message(STATUS "CHANGELOG.md's newest section is the project's version ${VERSION}")
