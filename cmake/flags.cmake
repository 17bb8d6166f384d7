# Compiler and linker settings shared by every target.

# The project's own code builds clean at a high warning level.
set(VASPERINE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)

# What goes into a plugin-like module: no exceptions or RTTI (nothing uses
# them), no paths of the build machine, the runtimes linked in statically so
# that nothing but system DLLs is needed beside the file.
set(VASPERINE_MODULE_COMPILE_OPTIONS
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
set(VASPERINE_MODULE_LINK_OPTIONS
    -static -s
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--no-insert-timestamp
    -Wl,--exclude-all-symbols)

# Test programs also link the runtimes statically, so Wine needs no DLLs of
# the cross toolchain.
set(VASPERINE_TEST_LINK_OPTIONS -static)

# Builds a DLL of the plugin's kind: no exports, the default manifest.
function(vasperine_module target)
    target_compile_options(${target} PRIVATE ${VASPERINE_WARNINGS} ${VASPERINE_MODULE_COMPILE_OPTIONS})
    target_link_options(${target} PRIVATE ${VASPERINE_MODULE_LINK_OPTIONS})
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/plugin/manifest.rc)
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
