# Packs the release archive: the plugin, the check program, the players'
# readme, filled in with the version and both files' SHA-256, and the
# licence.
#   cmake -DZIP=zip -DPLUGIN=Vasperine.asi -DCHECK=vasperine-check.exe -DVERSION=1.2.0 -DREADME=readme.txt.in
#         -DLICENSE=LICENSE -DWORK_DIR=<scratch folder> -DARCHIVE=Vasperine-1.2.0.zip -P package.cmake
# Two runs on the same plugin give the same archive byte for byte: the files
# get one fixed time, fixed permissions and a fixed order, and zip stores no
# owner, extra times or folder entries.
cmake_minimum_required(VERSION 3.20)

# 2000-01-01 00:00:00 UTC, the time every file in the archive carries; zip
# stores it as local time, so it runs in UTC.
set(fixed_time 946684800)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# What the archive holds, in its order. Each file is put in WORK_DIR below.
# Players unpack it into the game's folder, beside other mods' files, so the
# text files carry the plugin's name: a plain readme.txt or LICENSE.txt
# would overwrite another mod's.
set(readme Vasperine-readme.txt)
set(licence_file Vasperine-LICENSE.txt)
set(files Vasperine.asi vasperine-check.exe ${readme} ${licence_file})

file(COPY_FILE ${PLUGIN} ${WORK_DIR}/Vasperine.asi)
file(COPY_FILE ${CHECK} ${WORK_DIR}/vasperine-check.exe)

# Players open the text files on Windows, so their lines end in CR LF.
file(SHA256 ${PLUGIN} SHA256)
file(SHA256 ${CHECK} CHECK_SHA256)
configure_file(${README} ${WORK_DIR}/${readme} @ONLY NEWLINE_STYLE CRLF)
# The licence is copied word for word; only its line ends change.
file(READ ${LICENSE} licence)
string(REPLACE "\r\n" "\n" licence "${licence}")
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${WORK_DIR}/${licence_file} "${licence}")

foreach(name IN LISTS files)
    file(CHMOD ${WORK_DIR}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    execute_process(COMMAND touch -d @${fixed_time} ${name} WORKING_DIRECTORY ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# zip adds to an archive that exists, so it writes a new one aside and that
# replaces the old.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -q ${WORK_DIR}/archive.zip ${files}
                WORKING_DIRECTORY ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${WORK_DIR}/archive.zip ${ARCHIVE})
