# Checks the release archive as a player unpacks it:
#   cmake -DARCHIVE=Vasperine-1.0.0.zip -DPLUGIN=Vasperine.asi -DVERSION=1.0.0 -DWORK_DIR=<scratch folder>
#         -P check_release_archive.cmake

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

if(NOT EXISTS ${ARCHIVE})
    message(FATAL_ERROR "no release archive ${ARCHIVE}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Exactly the plugin and the readme, in that order, and no folders.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ARCHIVE} OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${entries}" entries)
string(REPLACE "\n" ";" entries "${entries}")
check("entries STREQUAL \"Vasperine.asi;readme.txt\"" "holds Vasperine.asi and readme.txt (${entries})")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ARCHIVE} WORKING_DIRECTORY ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${PLUGIN} plugin_hash)
set(packed_hash "")
if(EXISTS ${WORK_DIR}/Vasperine.asi)
    file(SHA256 ${WORK_DIR}/Vasperine.asi packed_hash)
endif()
check("packed_hash STREQUAL plugin_hash" "its Vasperine.asi is the built one")

# The readme opens on Windows: every line ends in CR LF, the last one too.
# file(READ) drops carriage returns, so the line ends are read as bytes.
set(readme "")
set(bytes "")
if(EXISTS ${WORK_DIR}/readme.txt)
    file(READ ${WORK_DIR}/readme.txt readme)
    file(READ ${WORK_DIR}/readme.txt bytes HEX)
    string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
endif()
string(REPLACE " 0d 0a" "" bare_ends "${bytes}")
string(REGEX MATCH " 0[ad]" bare_end "${bare_ends}")
string(REGEX MATCH " 0d 0a$" last_end "${bytes}")
check("bytes AND NOT bare_end AND last_end" "readme lines end in CR LF")

# It gives the version and the SHA-256 of the Vasperine.asi beside it, and
# nothing of its template is left unfilled.
string(FIND "${readme}" "Version ${VERSION}\n" version_line)
string(FIND "${readme}" "${plugin_hash}" hash_at)
string(FIND "${readme}" "@" placeholder)
check("version_line GREATER -1" "readme gives version ${VERSION}")
check("hash_at GREATER -1" "readme gives the SHA-256 ${plugin_hash}")
check("placeholder EQUAL -1" "readme has no unfilled placeholder")

file(REMOVE_RECURSE ${WORK_DIR})
finish_checks()
