# Checks the built vasperine-check.exe as a player's Windows will see it:
#   cmake -DREADOBJ=llvm-readobj -DPROGRAM=vasperine-check.exe -P check_program_file.cmake

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

# A 32-bit x86 console program, relocatable (ASLR) and DEP compatible,
# that Windows 7 runs (subsystem version 6.1 or lower).
readobj(headers ${PROGRAM} --file-headers)
file_header_traits("${headers}")
string(FIND "${headers}" "Subsystem: IMAGE_SUBSYSTEM_WINDOWS_CUI" console)
string(REGEX MATCH "MajorSubsystemVersion: ([0-9]+)" _ "${headers}")
set(major ${CMAKE_MATCH_1})
string(REGEX MATCH "MinorSubsystemVersion: ([0-9]+)" _ "${headers}")
set(minor ${CMAKE_MATCH_1})
math(EXPR subsystem_version "${major} * 100 + ${minor}")
check("i386 AND pe32" "PE32 for i386")
check("NOT dll AND console GREATER -1" "a console program, not a DLL")
check("aslr AND dep" "dynamic base (ASLR) and NX compatible (DEP)")
check("subsystem_version LESS_EQUAL 601" "runs on Windows 7 (subsystem version ${major}.${minor})")

# Nothing to install: it imports only DLLs that every Windows has, so no
# runtime DLL, and KERNEL32.dll at least. None of them is a DLL that a game
# folder may hold: each is one of the system's known DLLs, which the loader
# takes from the system folder whatever lies beside the program, whereas a
# folder's plugin loader stands in for a DLL such as version.dll, winmm.dll,
# dinput8.dll, dsound.dll or dbghelp.dll. Run in a game's folder, the check
# then loads nothing of it. Windows compares DLL names in any case.
set(allowed_dlls ADVAPI32.DLL KERNEL32.DLL MSVCRT.DLL)
readobj(imports ${PROGRAM} --coff-imports)
imported_dlls(imported "${imports}")
string(TOUPPER "${imported}" imported_upper)
set(not_allowed ${imported_upper})
list(REMOVE_ITEM not_allowed ${allowed_dlls})
list(FIND imported_upper KERNEL32.DLL kernel32_at)
check("kernel32_at GREATER -1 AND NOT not_allowed"
      "imports KERNEL32.dll and otherwise only ADVAPI32.dll or msvcrt.dll (${imported})")

# Nothing of its start looks for a DLL by name along the search path, the
# game's folder first: the runtime's start-up object that registers unwind
# tables looks for the runtime's DLL, and under Wine each such look lists
# the whole folder.
file(STRINGS ${PROGRAM} runtime_dll_names REGEX "libgcc_s_[a-z0-9_-]*\\.dll")
check("NOT runtime_dll_names" "looks for no runtime DLL as it starts (${runtime_dll_names})")

# Two resources: the manifest a process takes at its start, RT_MANIFEST
# id 1, as invoker, and the version, RT_VERSION id 1, that Windows shows in
# the file's properties.
readobj(resources ${PROGRAM} --coff-resources)
string(REGEX MATCH "Type: MANIFEST \\(ID 24\\) \\[[^[]*\\[?[^N]*Name: \\(ID 1\\)" manifest_id1 "${resources}")
file(STRINGS ${PROGRAM} level REGEX "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")
check("manifest_id1 AND level" "RT_MANIFEST id 1 asks for asInvoker, uiAccess false")
string(REGEX MATCH "Total Number of Resources: ([0-9]+)" _ "${resources}")
set(resource_count ${CMAKE_MATCH_1})
string(REGEX MATCH "Type: VERSIONINFO \\(ID 16\\) \\[[^[]*Name: \\(ID 1\\)" version_id1 "${resources}")
check("resource_count EQUAL 2 AND version_id1" "two resources, the manifest and RT_VERSION with id 1")

finish_checks()
