# Shared by the project's commands: the prerequisites, the build tree and
# the Wine session that runs the 32-bit programs. Sourced, not run.

VASPERINE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The commands configure, build and test through the presets in
# CMakePresets.json, the ones people and IDEs run by hand, whose build
# folder is build/. VASPERINE_BUILD may name another folder.
VASPERINE_PRESET=mingw-i686
VASPERINE_PRESET_BUILD=$VASPERINE_ROOT/build
VASPERINE_BUILD=${VASPERINE_BUILD:-$VASPERINE_PRESET_BUILD}

# What the project needs, as "command-or-file package" pairs. wine32 is the
# i386 part of Wine that runs 32-bit programs.
VASPERINE_NEEDS=(
    "cmake cmake"
    "make make"
    "i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix"
    "i686-w64-mingw32-windres binutils-mingw-w64-i686"
    "wine wine"
    "/usr/lib/wine/wine wine32:i386"
    "llvm-readobj llvm"
    "clang-format clang-format"
    "clang-tidy clang-tidy"
    "/usr/src/googletest/googletest/CMakeLists.txt googletest"
    "zip zip"
    "faketime faketime"
    "script bsdutils"
)

have() {
    case "$1" in
        /*) [ -e "$1" ] ;;
        *) command -v "$1" >/dev/null 2>&1 ;;
    esac
}

# Installs what is missing when run as root; otherwise prints the command
# that would, and fails.
ensure_prerequisites() {
    local missing=() need
    for need in "${VASPERINE_NEEDS[@]}"; do
        set -- $need
        have "$1" || missing+=("$2")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local steps=()
    if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
        ! dpkg --print-foreign-architectures | grep -qx i386; then
        steps+=("dpkg --add-architecture i386")
    fi
    steps+=("apt-get update" "apt-get install -y ${missing[*]}")

    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing: ${missing[*]}. Install them with:" >&2
        local step
        for step in "${steps[@]}"; do echo "  sudo $step" >&2; done
        return 1
    fi
    echo "Installing ${missing[*]}"
    local step
    for step in "${steps[@]}"; do
        DEBIAN_FRONTEND=noninteractive $step >/dev/null || { echo "failed: $step" >&2; return 1; }
    done
}

# How many jobs the build and the tests run at once: JOBS, when set to a
# positive number, else as many as the machine has cores.
job_count() {
    case "${JOBS:-}" in
        '' | *[!0-9]* | 0) nproc ;;
        *) echo "$JOBS" ;;
    esac
}

# The build and test presets cannot be pointed at another folder, so in a
# folder named by VASPERINE_BUILD the last two steps spell out what their
# presets hold. Both run job_count() jobs at once.
configure() {
    cmake -S "$VASPERINE_ROOT" --preset "$VASPERINE_PRESET" -B "$VASPERINE_BUILD" >/dev/null
}

build() {
    if [ "$VASPERINE_BUILD" -ef "$VASPERINE_PRESET_BUILD" ]; then
        (cd "$VASPERINE_ROOT" && cmake --build --preset "$VASPERINE_PRESET" -j "$(job_count)" "$@")
    else
        cmake --build "$VASPERINE_BUILD" -j "$(job_count)" "$@"
    fi
}

run_tests() {
    if [ "$VASPERINE_BUILD" -ef "$VASPERINE_PRESET_BUILD" ]; then
        (cd "$VASPERINE_ROOT" && ctest --preset "$VASPERINE_PRESET" -j "$(job_count)")
    else
        ctest --test-dir "$VASPERINE_BUILD" --output-on-failure --no-tests=error -j "$(job_count)"
    fi
}

# One Wine prefix inside the build tree and one wineserver for the whole
# run: each Wine process start is then cheap. Wine's background services
# are started with their output away from ours, and all of it ends with
# the caller. The desktop holder, once built, keeps Wine's desktop open
# for the whole run, so that no program of a test starts it again as its
# own child.
start_wine() {
    export WINEPREFIX="$VASPERINE_BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    wineserver -k >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot -i </dev/null >/dev/null 2>&1
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    local holder="$VASPERINE_BUILD/tests/desktop_holder.exe"
    if [ -e "$holder" ]; then
        wine "$holder" </dev/null >/dev/null 2>&1 &
    fi
}
