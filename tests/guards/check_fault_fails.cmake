# Fails unless the rule of vasperine_wine_test holds: every test of the
# build that runs a program under Wine carries the same pass and fail
# expressions, and with exactly those a scratch CTest project reports a
# test program as passed only when it ends well: run one at a time and
# then many at once, a program whose cases pass and that then faults, or
# ends early with exit code 0, or whose case fails, or that runs no case,
# is reported failed, and for the reason that shows it.
#   cmake -DCTEST=ctest -DBUILD_DIR=... -DEMULATOR=wine -DPROGRAM=test_endings.exe -DWORK_DIR=...
#         -P check_fault_fails.cmake
# The Wine settings come from the environment, which the scratch tests
# inherit.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The build's tests, as CTest itself holds them.
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} --show-only=json-v1 OUTPUT_VARIABLE listing
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctest cannot list the tests of ${BUILD_DIR}")
endif()

# The value of `property` of the test at `index`, "-" when it has none.
function(test_property index property out)
    set(${out} "-" PARENT_SCOPE)
    string(JSON count LENGTH "${listing}" tests ${index} properties)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON name GET "${listing}" tests ${index} properties ${i} name)
        if(name STREQUAL property)
            string(JSON value GET "${listing}" tests ${index} properties ${i} value)
            set(${out} "${value}" PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# Every test whose command runs under Wine: its expressions, which all must
# be the same, and the command that runs Wine.
string(JSON test_count LENGTH "${listing}" tests)
math(EXPR last_test "${test_count} - 1")
set(wine_tests "")
set(rule "")
set(wine "")
foreach(index RANGE ${last_test})
    string(JSON name GET "${listing}" tests ${index} name)
    string(JSON runner GET "${listing}" tests ${index} command 0)
    get_filename_component(runner_name "${runner}" NAME)
    if(NOT runner_name STREQUAL EMULATOR)
        continue()
    endif()
    test_property(${index} PASS_REGULAR_EXPRESSION passed)
    test_property(${index} FAIL_REGULAR_EXPRESSION failed)
    if(passed STREQUAL "-" OR failed STREQUAL "-")
        message(FATAL_ERROR "${name} runs under Wine without the pass and fail expressions: "
                            "call vasperine_wine_test(${name}) after its add_test")
    endif()
    if(rule AND NOT rule STREQUAL "${passed} ${failed}")
        message(FATAL_ERROR "${name} has other pass or fail expressions than ${wine_tests}: "
                            "${passed} ${failed}, not ${rule}")
    endif()
    set(rule "${passed} ${failed}")
    set(wine "${runner}")
    list(APPEND wine_tests ${name})
endforeach()
list(LENGTH wine_tests wine_test_count)
if(wine_test_count EQUAL 0)
    message(FATAL_ERROR "no test of ${BUILD_DIR} runs under ${EMULATOR}")
endif()
message(STATUS "${wine_test_count} tests run under Wine, all with the same expressions")

# A JSON array of strings as a CMake list.
function(json_list json out)
    string(JSON count LENGTH "${json}")
    math(EXPR last "${count} - 1")
    set(items "")
    foreach(i RANGE ${last})
        string(JSON item GET "${json}" ${i})
        list(APPEND items "${item}")
    endforeach()
    set(${out} "${items}" PARENT_SCOPE)
endfunction()
json_list("${passed}" pass_expressions)
json_list("${failed}" fail_expressions)

# Each ending, a case of test_endings.cpp or NoCase for a filter that
# selects none, and what CTest must report for it.
set(endings Passes FaultsAfterGoogleTestSummary FaultsAfterSuccessLine FaultsUnreported EndsEarlyWithZero
            CaseFails NoCase)
set(fault_line "Error regular expression found in output. Regex=[test program: FAULT]")
set(no_success_line "Required regular expression not found.")
set(reported_Passes "   Passed  ")
set(reported_FaultsAfterGoogleTestSummary "${fault_line}")
set(reported_FaultsAfterSuccessLine "${fault_line}")
set(reported_FaultsUnreported "Error regular expression found in output. Regex=[wine: Unhandled]")
set(reported_EndsEarlyWithZero "${no_success_line}")
set(reported_CaseFails "Error regular expression found in output. Regex=[\\[  FAILED  \\]]")
set(reported_NoCase "${no_success_line}")
# The endings that also run many at once, each this many times.
set(copies 5)
set(parallel_endings FaultsAfterSuccessLine FaultsAfterGoogleTestSummary FaultsUnreported)

set(testfile "")
# Adds the scratch test `name` running `ending` with the build's
# expressions, to the tests of `round`.
macro(add_ending round name ending)
    set(filter "Ending.${ending}")
    if(ending STREQUAL "NoCase")
        set(filter "NoSuchSuite.*")
    endif()
    string(APPEND testfile "add_test(${name} [==[${wine}]==] [==[${PROGRAM}]==] --gtest_filter=${filter})\n"
                           "set_tests_properties(${name} PROPERTIES TIMEOUT 120\n"
                           "    PASS_REGULAR_EXPRESSION [==[${pass_expressions}]==]\n"
                           "    FAIL_REGULAR_EXPRESSION [==[${fail_expressions}]==])\n")
    list(APPEND ${round}_tests ${name})
    set(ending_of_${name} ${ending})
endmacro()
foreach(ending IN LISTS endings)
    add_ending(alone alone.${ending} ${ending})
endforeach()
foreach(ending IN LISTS parallel_endings)
    foreach(copy RANGE 1 ${copies})
        add_ending(parallel parallel.${ending}.${copy} ${ending})
    endforeach()
endforeach()
file(WRITE ${WORK_DIR}/CTestTestfile.cmake "${testfile}")

# Runs the scratch tests of `round`, `jobs` at a time, and fails unless
# CTest reports each as its ending requires.
function(run_round round jobs)
    execute_process(COMMAND ${CTEST} --test-dir ${WORK_DIR} -R "^${round}\\." -j ${jobs} OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    set(wrong "")
    foreach(name IN LISTS ${round}_tests)
        set(ending ${ending_of_${name}})
        string(REPLACE "." "\\." name_pattern ${name})
        string(REGEX MATCH "Test +#[0-9]+: ${name_pattern} [^\n]*" result "${output}")
        string(FIND "${result}" "${reported_${ending}}" at)
        if(NOT result)
            string(APPEND wrong "\n  ${name} is not reported")
        elseif(at EQUAL -1)
            string(APPEND wrong "\n  ${result}\n    should say: ${reported_${ending}}")
        endif()
    endforeach()
    if(wrong)
        message(FATAL_ERROR "CTest reports test programs otherwise than they ended:${wrong}\n${output}")
    endif()
    list(LENGTH ${round}_tests count)
    message(STATUS "${count} test programs, ${jobs} at a time, each reported as it ended")
endfunction()

list(LENGTH parallel_tests at_once)
run_round(alone 1)
run_round(parallel ${at_once})
file(REMOVE_RECURSE ${WORK_DIR})
