# What the checks on built files share: check() reports one check and
# counts the failures, finish_checks() fails the script when any failed.
# Included by the check scripts, which run with cmake -P.

# The count is a global property, so that a check made inside a function of
# a script counts as well as one made at its top level.
set_property(GLOBAL PROPERTY vasperine_check_failures 0)
# Reports one check; `condition` is the text of an if() condition.
function(check condition what)
    cmake_language(EVAL CODE "if(${condition})\nset(passed TRUE)\nelse()\nset(passed FALSE)\nendif()")
    if(passed)
        message(STATUS "ok   ${what}")
    else()
        message(STATUS "FAIL ${what}")
        get_property(failures GLOBAL PROPERTY vasperine_check_failures)
        math(EXPR failures "${failures} + 1")
        set_property(GLOBAL PROPERTY vasperine_check_failures ${failures})
    endif()
endfunction()

function(finish_checks)
    get_property(failures GLOBAL PROPERTY vasperine_check_failures)
    if(failures GREATER 0)
        message(FATAL_ERROR "${failures} check(s) failed")
    endif()
endfunction()
