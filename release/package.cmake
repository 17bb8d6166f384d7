# Packs the release archive: the plugin and the players' readme, filled in
# with the version and the plugin's SHA-256.
#   cmake -DZIP=zip -DPLUGIN=Vasperine.asi -DVERSION=1.0.0 -DREADME=readme.txt.in
#         -DWORK_DIR=<scratch folder> -DARCHIVE=Vasperine-1.0.0.zip -P package.cmake
# Two runs on the same plugin give the same archive byte for byte: the files
# get one fixed time, fixed permissions and a fixed order, and zip stores no
# owner, extra times or folder entries.
cmake_minimum_required(VERSION 3.20)

# 2000-01-01 00:00:00 UTC, the time every file in the archive carries; zip
# stores it as local time, so it runs in UTC.
set(fixed_time 946684800)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Players open the readme on Windows, so its lines end in CR LF.
file(SHA256 ${PLUGIN} SHA256)
configure_file(${README} ${WORK_DIR}/readme.txt @ONLY NEWLINE_STYLE CRLF)
file(COPY_FILE ${PLUGIN} ${WORK_DIR}/Vasperine.asi)

set(files Vasperine.asi readme.txt)
foreach(name IN LISTS files)
    file(CHMOD ${WORK_DIR}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    execute_process(COMMAND touch -d @${fixed_time} ${name} WORKING_DIRECTORY ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# zip adds to an archive that exists, so it writes a new one aside and that
# replaces the old.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -q ${WORK_DIR}/archive.zip ${files}
                WORKING_DIRECTORY ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${WORK_DIR}/archive.zip ${ARCHIVE})
