# Compiler and linker settings shared by every target.

# The project's own code builds clean at a high warning level.
set(VASPERINE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)

# What goes into a plugin-like module: no exceptions or RTTI (nothing uses
# them), no paths of the build machine.
set(VASPERINE_MODULE_COMPILE_OPTIONS
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

# How every module of the plugin's kind is linked: relocatable (ASLR), DEP
# compatible, no timestamp, no symbols, nothing exported by accident.
set(VASPERINE_PE_LINK_OPTIONS
    -s -Wl,--dynamicbase -Wl,--nxcompat -Wl,--no-insert-timestamp -Wl,--exclude-all-symbols)

# The plugin is linked without the language runtime: the platform calls
# DllMain itself as the DLL's entry point. The plugin uses nothing of the
# runtime (no heap, no I/O, no exceptions, no static constructors, no work
# at unload), and the runtime's DLL start-up costs more to load than all of
# the plugin's own work. Whatever the code would need from it fails the
# link instead of arriving unnoticed.
set(VASPERINE_MODULE_LINK_OPTIONS -nostdlib -Wl,--entry,_DllMain@12 ${VASPERINE_PE_LINK_OPTIONS})

# The players' check program: a console program with wide-character entry
# and APIs, and the language runtimes linked in, so that it imports only
# DLLs that every Windows has and needs nothing installed.
# It starts from the runtime's own start-up object alone: the toolchain's
# usual first object registers the program's unwind tables with the
# runtime, looking first for the runtime's DLL by name, which Windows and
# Wine look for along the search path, the program's own folder first.
# Under Wine each such look lists the whole folder, twice before the first
# line of the check, and a game's folder may hold a hundred thousand
# entries. The check is built without exceptions, so that nothing of it
# unwinds through those tables: a throw ends the program either way.
set(VASPERINE_CHECK_COMPILE_OPTIONS -municode ${VASPERINE_MODULE_COMPILE_OPTIONS})
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -municode -print-file-name=crt2u.o
                OUTPUT_VARIABLE VASPERINE_CHECK_START_OBJECT OUTPUT_STRIP_TRAILING_WHITESPACE)
set(VASPERINE_CHECK_LINK_OPTIONS -municode -static -nostartfiles ${VASPERINE_CHECK_START_OBJECT}
    ${VASPERINE_PE_LINK_OPTIONS})

# Test programs also link the runtimes statically, so Wine needs no DLLs of
# the cross toolchain.
set(VASPERINE_TEST_LINK_OPTIONS -static)

# Builds a DLL of the plugin's kind: no runtime, no exports, the default
# manifest, and of the platform only what the code itself calls.
function(vasperine_module target)
    vasperine_module_parts(${target})
    target_link_options(${target} PRIVATE ${VASPERINE_MODULE_LINK_OPTIONS})
    target_link_libraries(${target} PRIVATE kernel32)
endfunction()

# The same DLL with the language runtime's DLL start-up and its static
# libraries linked in, as this toolchain links a DLL by default: the
# yardstick for what leaving the runtime out saves.
function(vasperine_module_with_runtime target)
    vasperine_module_parts(${target})
    target_link_options(${target} PRIVATE -static ${VASPERINE_PE_LINK_OPTIONS})
endfunction()

function(vasperine_module_parts target)
    target_compile_options(${target} PRIVATE ${VASPERINE_WARNINGS} ${VASPERINE_MODULE_COMPILE_OPTIONS})
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/plugin/manifest.rc)
    # windres does not report the files a script pulls in: without this, an
    # incremental build would keep a stale manifest.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/plugin/manifest.rc TARGET_DIRECTORY ${target}
                                PROPERTIES OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/plugin/Vasperine.manifest)
    set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()

# Code of a host that owns the plugin's sites (samplehost/): kept short and
# free of the C runtime's heavier parts, so that the site area it owns
# starts before the probe site.
function(vasperine_host_code target)
    target_compile_options(${target} PRIVATE ${VASPERINE_WARNINGS} ${VASPERINE_MODULE_COMPILE_OPTIONS} -Os)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE host_sites)
        target_link_options(${target} PRIVATE -static -s)
    endif()
endfunction()
