# What the checks on built files share: check() reports one check and
# counts the failures, finish_checks() fails the script when any failed.
# Included by the check scripts, which run with cmake -P.

set(failures 0)
# Reports one check; `condition` is the text of an if() condition.
function(check condition what)
    cmake_language(EVAL CODE "if(${condition})\nset(passed TRUE)\nelse()\nset(passed FALSE)\nendif()")
    if(passed)
        message(STATUS "ok   ${what}")
    else()
        message(STATUS "FAIL ${what}")
        math(EXPR n "${failures} + 1")
        set(failures ${n} PARENT_SCOPE)
    endif()
endfunction()

function(finish_checks)
    if(failures GREATER 0)
        message(FATAL_ERROR "${failures} check(s) failed")
    endif()
endfunction()
