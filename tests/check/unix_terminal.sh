#!/usr/bin/env bash
# vasperine-check started from a Unix terminal under Wine, as a player types
# `wine vasperine-check.exe FILE`: Wine puts it alone on a console of its
# own making that shows its text in the terminal, which stays open after
# it; so it must not ask for Enter. `script` gives it a terminal, whose
# input stays open for a few seconds, as a player's would.
#   unix_terminal.sh CHECK_EXE PROGRAM_EXE
set -u
check=$1
program=$2
cd "$(dirname "$program")" || exit 1
output=$(timeout 20 script -qefc "wine '$check' '$(basename "$program")'" /dev/null < <(sleep 3))
status=$?
if [ $status -ne 0 ]; then
    echo "test program: FAULT: the check ended with $status on a terminal"
elif printf '%s' "$output" | grep -q "Press Enter to close."; then
    echo "test program: FAULT: it asked for Enter on a terminal:"
    printf '%s\n' "$output"
elif ! printf '%s' "$output" | grep -q "  verdict: "; then
    echo "test program: FAULT: no report on the terminal:"
    printf '%s\n' "$output"
else
    echo "test program: PASSED"
fi
