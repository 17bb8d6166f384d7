# Builds Vasperine.asi, vasperine-check.exe and their release archive twice
# from scratch, from copies of the sources at two different paths, and fails
# unless the two builds give identical files that are free of those paths.
# The second build runs with its clock ten years ahead, in another time
# zone, locale and umask, so that a date, a time or a setting of the build
# machine that leaks into the files makes them differ however fast the
# machine builds. Then it changes the second copy's manifest and then its
# version, and fails unless an incremental build carries each change into
# the plugin, the check and the archive, the version part by part into both
# version resources' numbers:
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DFAKETIME=faketime -P check_reproducible.cmake
file(REMOVE_RECURSE ${WORK_DIR})

# How each copy is built: the command prefix that sets its clock, time zone,
# locale and umask. A date that the environment fixes for the compiler
# would hide a leak, so neither build gets one.
set(plain_env ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C)
set(first_build ${plain_env} sh -c "umask 022 && exec \"$@\"" sh)
set(second-copy_build ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH TZ=<+14>-14 LC_ALL=C.UTF-8
                      sh -c "umask 077 && exec \"$@\"" sh ${FAKETIME} -f +10y)

# The second build's clock must really be ahead, or the guard would prove
# nothing about dates.
foreach(copy first second-copy)
    execute_process(COMMAND ${${copy}_build} date -u +%s OUTPUT_VARIABLE ${copy}_now OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the ${copy} build's environment does not run a command")
    endif()
endforeach()
math(EXPR days_ahead "(${second-copy_now} - ${first_now}) / 86400")
if(days_ahead LESS 3650)
    message(FATAL_ERROR "the second build's clock is ${days_ahead} days ahead, not ten years")
endif()
message(STATUS "the second build's clock is ${days_ahead} days ahead of the first's")

# The built files that the guard compares, at the top of a build folder.
set(programs Vasperine.asi vasperine-check.exe)

# Builds the plugin, the check and the archive in `bin` of `copy`; `what`
# names the build.
function(build copy bin what)
    execute_process(COMMAND ${${copy}_build} ${CMAKE_COMMAND} --build ${bin} --target Vasperine vasperine-check
                            release_archive
                    OUTPUT_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the ${what} build failed")
    endif()
endfunction()

set(builds "")
foreach(copy first second-copy)
    set(src ${WORK_DIR}/${copy}/src)
    set(bin ${WORK_DIR}/${copy}/build)
    foreach(part CMakeLists.txt LICENSE cmake plugin hostmem check samplehost release)
        file(COPY ${SOURCE_DIR}/${part} DESTINATION ${src})
    endforeach()
    execute_process(COMMAND ${${copy}_build} ${CMAKE_COMMAND} -S ${src} -B ${bin} -DBUILD_TESTING=OFF
                            -DCMAKE_TOOLCHAIN_FILE=${src}/cmake/mingw-i686.cmake
                    OUTPUT_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the ${copy} build failed to configure")
    endif()
    build(${copy} ${bin} ${copy})
    file(GLOB archive ${bin}/Vasperine-*.zip)
    list(LENGTH archive archives)
    if(NOT archives EQUAL 1)
        message(FATAL_ERROR "the ${copy} build left ${archives} release archives, not one")
    endif()
    list(TRANSFORM programs PREPEND ${bin}/ OUTPUT_VARIABLE built)
    list(APPEND built ${archive})
    set(hashes "")
    foreach(file ${built})
        get_filename_component(name ${file} NAME)
        file(SHA256 ${file} hash)
        message(STATUS "${copy}: ${name} ${hash}")
        string(APPEND hashes " ${name} ${hash}")
    endforeach()
    list(APPEND builds "${hashes}")
    file(SHA256 ${archive} archive_hash)
    foreach(file ${built})
        foreach(path ${src} ${bin} ${WORK_DIR})
            file(STRINGS ${file} leaked REGEX "${path}")
            if(leaked)
                message(FATAL_ERROR "the ${copy} build's ${file} holds the path ${path}")
            endif()
        endforeach()
    endforeach()
endforeach()
list(GET builds 0 first)
list(GET builds 1 second)
if(NOT first STREQUAL second)
    message(FATAL_ERROR "the two builds differ:\n ${first}\n ${second}")
endif()
message(STATUS "both builds give the same Vasperine.asi, vasperine-check.exe and release archive")

# From here on, ${src} and ${bin} are the second copy's, and the hashes
# are its files'.
set(copy second-copy)

# A changed manifest, which both programs carry, reaches each of them, and
# through them the archive.
set(comment "<!-- changed after the first build -->")
file(APPEND ${src}/plugin/Vasperine.manifest "${comment}\n")
build(${copy} ${bin} manifest-changed)
foreach(program ${programs})
    file(STRINGS ${bin}/${program} found REGEX "${comment}")
    if(NOT found)
        message(FATAL_ERROR "an incremental build kept ${program}'s old manifest after Vasperine.manifest changed")
    endif()
endforeach()
file(SHA256 ${archive} changed_hash)
if(changed_hash STREQUAL archive_hash)
    message(FATAL_ERROR "an incremental build kept the old archive after the programs changed")
endif()
message(STATUS "a changed manifest reaches both programs and the archive")

# A changed project version reaches both version resources and the
# archive's name. Its four parts all differ and none is 0, so that a number
# built from the wrong part shows.
set(other_version 4.3.2.1)
file(READ ${src}/CMakeLists.txt top)
string(REGEX REPLACE "project\\(Vasperine VERSION [0-9.]+" "project(Vasperine VERSION ${other_version}" changed "${top}")
if(changed STREQUAL top)
    message(FATAL_ERROR "CMakeLists.txt has no project(Vasperine VERSION ...) to change")
endif()
file(WRITE ${src}/CMakeLists.txt "${changed}")
build(${copy} ${bin} version-changed)

# Fails unless `program`'s version resource gives ${other_version} in its
# two version strings and, part by part, in the numbers of its
# VS_FIXEDFILEINFO, which Windows shows beside the strings: after its
# signature 0xFEEF04BD and its structure version come the file version and
# the product version, each as two 32-bit numbers in little-endian order,
# major << 16 | minor and patch << 16 | tweak.
function(check_version_resource program)
    # The check also prints its version, so it holds the text once more in
    # its data; every one must be the new version, two at least.
    file(STRINGS ${bin}/${program} versions ENCODING UTF-16LE REGEX "^[0-9]+(\\.[0-9]+)+$")
    list(REMOVE_DUPLICATES versions)
    file(STRINGS ${bin}/${program} all_versions ENCODING UTF-16LE REGEX "^[0-9]+(\\.[0-9]+)+$")
    list(LENGTH all_versions count)
    if(NOT versions STREQUAL "${other_version}" OR count LESS 2)
        message(FATAL_ERROR "after the version changed to ${other_version}, an incremental build "
                            "gives ${program} the version strings '${all_versions}'")
    endif()

    # The signature that follows the resource's key, "VS_VERSION_INFO" in
    # UTF-16LE and its padding: a program may hold the same four bytes in
    # its code as well, as the check does to read other files' resources.
    file(READ ${bin}/${program} program_hex HEX)
    set(key "560053005f00560045005200530049004f004e005f0049004e0046004f000000")
    string(REGEX MATCHALL "${key}(0000)?bd04effe" signatures "${program_hex}")
    list(LENGTH signatures signature_count)
    if(NOT signature_count EQUAL 1)
        message(FATAL_ERROR "${program} holds ${signature_count} VS_FIXEDFILEINFO signatures, not one")
    endif()
    string(FIND "${program_hex}" "${signatures}" key_at)
    string(LENGTH "${signatures}" match_length)
    math(EXPR at "${key_at} + ${match_length} - 8")
    math(EXPR misaligned "${at} % 2")
    if(misaligned)
        message(FATAL_ERROR "${program}'s VS_FIXEDFILEINFO lies at no whole byte")
    endif()
    string(REPLACE "." ";" expected_parts ${other_version})
    set(wrong "")
    # name of the number, and the offsets of its major, minor, patch and tweak
    foreach(row "file version;10;8;14;12" "product version;18;16;22;20")
        list(POP_FRONT row number)
        foreach(part major minor patch tweak)
            list(POP_FRONT row offset)
            list(POP_FRONT expected_parts expected)
            list(APPEND expected_parts ${expected})
            # The 16-bit number at `offset` bytes after the signature.
            math(EXPR from "${at} + 2 * ${offset}")
            string(SUBSTRING "${program_hex}" ${from} 4 bytes)
            string(SUBSTRING "${bytes}" 0 2 low)
            string(SUBSTRING "${bytes}" 2 2 high)
            math(EXPR found "0x${high}${low}")
            message(STATUS "${program}: VS_FIXEDFILEINFO ${number} ${part}: ${found}")
            if(NOT found EQUAL expected)
                list(APPEND wrong "${number} ${part} is ${found}, not ${expected}")
            endif()
        endforeach()
    endforeach()
    if(wrong)
        message(FATAL_ERROR "after the version changed to ${other_version}, an incremental build gives "
                            "${program} VS_FIXEDFILEINFO numbers that differ: ${wrong}")
    endif()
endfunction()

foreach(program ${programs})
    check_version_resource(${program})
endforeach()
if(NOT EXISTS ${bin}/Vasperine-${other_version}.zip)
    message(FATAL_ERROR "after the version changed, an incremental build left no Vasperine-${other_version}.zip")
endif()
message(STATUS "a changed version reaches both version resources' strings and numbers and the archive")
file(REMOVE_RECURSE ${WORK_DIR})
