#!/usr/bin/env bash
# vasperine-check in a Proton prefix of its own, where a player runs it
# apart from the game (through protontricks-launch, or from a terminal):
# a Steam root holding the game at steamapps/common/Game, the prefix at
# steamapps/compatdata/480/pfx, from whose path alone (Wine's WINECONFIGDIR)
# the check finds the game's AppID, and the last owner's localconfig.vdf
# with the game's launch options. The check reads them from Steam's files
# through the platform's own calls, and must leave every file as it was.
#   steam_prefix.sh CHECK_EXE GAME_EXE LOADER_DLL PLUGIN WORK_DIR
set -u
check=$1
game_exe=$2
loader=$3
plugin=$4
work=$5

root="$work/Steam"
game="$root/steamapps/common/Game"
settings="$root/userdata/1001/config/localconfig.vdf"
mkdir -p "$game" "$root/userdata/1001/config" "$root/steamapps/compatdata/480"
cp "$game_exe" "$game/game.exe"
cp "$loader" "$game/dinput8.dll"
cp "$plugin" "$game/Vasperine.asi"
cat >"$root/steamapps/libraryfolders.vdf" <<EOF
"libraryfolders"
{
	"0"
	{
		"path"		"$root"
		"apps" { "480" "1000" }
	}
}
EOF
cat >"$root/steamapps/appmanifest_480.acf" <<'EOF'
"AppState"
{
	"appid"		"480"
	"installdir"		"Game"
	"LastOwner"		"76561197960266729"
}
EOF
echo "9.0-4" >"$root/steamapps/compatdata/480/version"

# The prefix is made once and kept in the build tree: a new one costs
# seconds. Its own wineserver runs for this test alone.
export WINEPREFIX="$root/steamapps/compatdata/480/pfx" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1' EXIT
wine wineboot -i </dev/null >/dev/null 2>&1

faults=0
fault() {
    echo "FAULT: $*"
    faults=$((faults + 1))
}

# The game's launch options as Steam writes them, escaped.
write_options() {
    printf '"UserLocalConfigStore"\n{\n\t"Software" { "Valve" { "Steam" { "apps" {\n\t\t"480" { "LaunchOptions" "%s" }\n\t} } } }\n}\n' "$1" >"$settings"
}

# Runs the check on game.exe in its folder, to a file, as a script reads it.
run_check() {
    local before after
    before=$(cd "$root" && find . -type f -not -path './steamapps/compatdata/*' -exec md5sum {} + | sort)
    (cd "$game" && timeout 60 wine "$check" game.exe </dev/null >"$work/output.txt" 2>&1)
    after=$(cd "$root" && find . -type f -not -path './steamapps/compatdata/*' -exec md5sum {} + | sort)
    [ "$before" = "$after" ] || fault "$1: Steam's files changed"
    tr -d '\r' <"$work/output.txt" >"$work/lines.txt"
}

expect_line() {
    grep -qxF -- "$2" "$work/lines.txt" || fault "$1: no line: $2"
}

expect_no_line() {
    if grep -qF -- "$2" "$work/lines.txt"; then
        fault "$1: a line with: $2"
    fi
}

show_output() {
    echo "--- $1:"
    cat "$work/lines.txt"
}

note="  note: under Wine, dinput8.dll here is used only when set native then builtin; on Steam, add WINEDLLOVERRIDES=\"dinput8=n,b\" %command% to the game's launch options"
elsewhere="  note: game.exe is not running in this Wine prefix; if it runs, it runs in another one"

case_name="options set"
write_options 'WINEDLLOVERRIDES=\"dinput8=n,b\" %command%'
run_check "$case_name"
show_output "$case_name"
expect_line "$case_name" "READY: game.exe loads dinput8.dll, which loads Vasperine.asi. Start the game from its own folder."
expect_line "$case_name" "  loader: dinput8.dll, which looks for .asi files in the folder the game is started from; Steam's launch options set dinput8=n,b"
expect_no_line "$case_name" "  note: under Wine"
expect_no_line "$case_name" "is not running in this Wine prefix"

case_name="options without the override"
write_options 'PROTON_LOG=1 %command% -windowed'
run_check "$case_name"
show_output "$case_name"
expect_line "$case_name" "NOT READY: 1 thing to do:"
expect_line "$case_name" "  1. Set the game's launch options on Steam to: WINEDLLOVERRIDES=\"dinput8=n,b\" PROTON_LOG=1 %command% -windowed"
expect_line "$case_name" "$note (Steam's launch options for this game, AppID 480, do not set it; options typed in the last minutes may not be saved yet: start the game once or restart Steam)"
expect_line "$case_name" "$elsewhere"

case_name="options unreadable"
rm -f "$settings"
run_check "$case_name"
show_output "$case_name"
expect_line "$case_name" "  1. Set the game's launch options on Steam to: WINEDLLOVERRIDES=\"dinput8=n,b\" %command%; if you have set this already, start the game and run the check again"
expect_line "$case_name" "$note"
expect_line "$case_name" "  note: the check could not read this game's Steam launch options"
expect_line "$case_name" "$elsewhere"

if [ $faults -eq 0 ]; then
    echo "test program: PASSED"
else
    echo "test program: FAULT: $faults faults"
fi
