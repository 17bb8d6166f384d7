#!/usr/bin/env bash
# vasperine-check started from a Unix terminal under Wine, as a player types
# `wine vasperine-check.exe FILE`: Wine puts it alone on a console of its
# own making that shows its text in the terminal, which stays open after
# it; so it must not ask for Enter. `script` gives it a terminal, whose
# input stays open for a few seconds, as a player's would.
# The terminal is 40 columns wide, which Wine gives the console too, and
# the program lies in a folder named in ideographs, whose path is wider
# than that in columns though not in UTF-16 units: each line the terminal
# shows must fit a column short of its width, an ideograph taking two, and
# the path must come back whole from its pieces.
#   unix_terminal.sh CHECK_EXE PROGRAM_EXE
set -u
check=$1
program=$2
width=40
# The terminal's text is UTF-8, and its columns are counted as such.
export LC_ALL=C.UTF-8
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
folder="$scratch/游戏文件夹测试目录名字很长的中文名称"
mkdir "$folder" && cp "$program" "$folder/中文游戏.exe" && cd "$folder" || exit 1
output=$(timeout 20 script -qefc "stty cols $width; wine '$check' 中文游戏.exe" /dev/null < <(sleep 3))
status=$?
# The text as the terminal shows it, without the carriage returns and
# Wine's commands to the terminal (the cursor shown and hidden, a title).
shown=$(printf '%s' "$output" | sed 's/\x1b\][^\x07]*\x07//g; s/\x1b\[[?0-9;]*[A-Za-z]//g; s/\r//g')
too_wide=$(printf '%s\n' "$shown" | while IFS= read -r line; do
    columns=$(printf '%s' "$line" | wc -L)
    [ "$columns" -lt $width ] || printf '%s columns: %s\n' "$columns" "$line"
done)
# The folder's line, as Wine names the folder, and the lines indented four
# spaces after it, which are its pieces; spaces aside, as a break drops one.
expected_path="Z:${folder//\//\\}\\"
path_lines=$(printf '%s\n' "$shown" | awk -v start="${expected_path:0:3}" '
    index($0, start) == 1 { on = 1; print; next }
    on && /^    [^ ]/ { print; next }
    { on = 0 }')
rejoined=$(printf '%s\n' "$path_lines" | sed 's/^    //' | tr -d ' \n')
if [ $status -ne 0 ]; then
    echo "test program: FAULT: the check ended with $status on a terminal"
elif printf '%s' "$shown" | grep -q "Press Enter to close."; then
    echo "test program: FAULT: it asked for Enter on a terminal:"
    printf '%s\n' "$shown"
elif ! printf '%s' "$shown" | grep -q "  verdict: "; then
    echo "test program: FAULT: no report on the terminal:"
    printf '%s\n' "$shown"
elif [ -n "$too_wide" ]; then
    echo "test program: FAULT: lines wider than $((width - 1)) columns on a terminal of $width:"
    printf '%s\n' "$too_wide"
elif [ "$rejoined" != "${expected_path// /}" ] || [ "$(printf '%s\n' "$path_lines" | wc -l)" -lt 2 ]; then
    echo "test program: FAULT: the folder's path not wrapped into its pieces:"
    printf '%s\n' "$shown"
else
    echo "test program: PASSED"
fi
