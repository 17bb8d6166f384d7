# Checks the release archive as a player unpacks it, every file of it:
#   cmake -DARCHIVE=Vasperine-1.2.0.zip -DPLUGIN=Vasperine.asi -DCHECK=vasperine-check.exe -DVERSION=1.2.0
#         -DLICENSE=LICENSE
#         -DWORK_DIR=<scratch folder> -P check_release_archive.cmake

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

# Everything the archive holds, in its order, and each is checked below.
# The text files carry the plugin's name, so that unpacked into a game's
# folder they overwrite no other mod's readme.txt or LICENSE.txt.
set(expected_entries Vasperine.asi vasperine-check.exe Vasperine-readme.txt Vasperine-LICENSE.txt)

if(NOT EXISTS ${ARCHIVE})
    message(FATAL_ERROR "no release archive ${ARCHIVE}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Exactly those files, in that order, and no folders.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ARCHIVE} OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${entries}" entries)
string(REPLACE "\n" ";" entries "${entries}")
check("entries STREQUAL expected_entries" "holds ${expected_entries} (${entries})")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ARCHIVE} WORKING_DIRECTORY ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)

# The hash of an unpacked file, empty when the archive lacks it.
function(packed_hash name out)
    set(hash "")
    if(EXISTS ${WORK_DIR}/${name})
        file(SHA256 ${WORK_DIR}/${name} hash)
    endif()
    set(${out} "${hash}" PARENT_SCOPE)
endfunction()

# A text file for players opens on Windows: every line ends in CR LF, the
# last one too. file(READ) drops carriage returns, so the line ends are read
# as bytes. Gives the text, empty when the archive lacks the file.
function(check_text_file name out)
    set(text "")
    set(bytes "")
    if(EXISTS ${WORK_DIR}/${name})
        file(READ ${WORK_DIR}/${name} text)
        file(READ ${WORK_DIR}/${name} bytes HEX)
        string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
    endif()
    string(REPLACE " 0d 0a" "" bare_ends "${bytes}")
    string(REGEX MATCH " 0[ad]" bare_end "${bare_ends}")
    string(REGEX MATCH " 0d 0a$" last_end "${bytes}")
    check("bytes AND NOT bare_end AND last_end" "${name} lines end in CR LF")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Vasperine.asi is the plugin as built.
file(SHA256 ${PLUGIN} plugin_hash)
packed_hash(Vasperine.asi packed_plugin)
check("packed_plugin STREQUAL plugin_hash" "its Vasperine.asi is the built one")

# vasperine-check.exe is the check program as built.
file(SHA256 ${CHECK} check_hash)
packed_hash(vasperine-check.exe packed_check)
check("packed_check STREQUAL check_hash" "its vasperine-check.exe is the built one")

# The readme gives the version and the SHA-256 of the two programs beside
# it, and nothing of its template is left unfilled.
check_text_file(Vasperine-readme.txt readme)
string(FIND "${readme}" "Version ${VERSION}\n" version_line)
string(FIND "${readme}" "${plugin_hash}" hash_at)
string(FIND "${readme}" "@" placeholder)
check("version_line GREATER -1" "readme gives version ${VERSION}")
string(FIND "${readme}" "${check_hash}" check_hash_at)
check("hash_at GREATER -1" "readme gives the SHA-256 ${plugin_hash}")
check("check_hash_at GREATER -1" "readme gives the check's SHA-256 ${check_hash}")
check("placeholder EQUAL -1" "readme has no unfilled placeholder")
# It sends players to the licence by the name the archive gives it, never
# to a plain readme.txt or LICENSE.txt that belongs to another mod.
string(FIND "${readme}" "Vasperine-LICENSE.txt" licence_named)
string(REGEX MATCH "(^|[^-])(readme|LICENSE)\\.txt" plain_name "${readme}")
check("licence_named GREATER -1 AND NOT plain_name"
      "readme names the text files as the archive holds them (${plain_name})")

# Vasperine-LICENSE.txt is the checkout's LICENSE word for word.
check_text_file(Vasperine-LICENSE.txt licence)
file(READ ${LICENSE} checkout_licence)
check("licence STREQUAL checkout_licence" "Vasperine-LICENSE.txt says what LICENSE says")

file(REMOVE_RECURSE ${WORK_DIR})
finish_checks()
