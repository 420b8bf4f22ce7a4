# shellcheck shell=sh disable=SC2034
# Shared by the gate scripts (sourced, not run).
#
# Build folders (relative to the repository root, or absolute):
#   MIRALTO_BUILD_DIR           the normal build of the test command (build)
#   MIRALTO_GATES_BUILD_PREFIX  prefix of the gates' own folders (build-):
#                               build-asan, build-tsan
# MIRALTO_JOBS sets the build parallelism (all cores).

ROOT=$(cd "$(dirname "$0")/../.." && pwd -P)
cd "$ROOT" || exit 1
BUILD_DIR=${MIRALTO_BUILD_DIR:-build}
GATES_PREFIX=${MIRALTO_GATES_BUILD_PREFIX:-build-}
JOBS=${MIRALTO_JOBS:-$(nproc)}
SANITIZER_DIR="$ROOT/tools/sanitizers"

# absolute <folder>: the folder's absolute path.
absolute() {
    case $1 in
    /*) echo "$1" ;;
    *) echo "$ROOT/$1" ;;
    esac
}

# Our own sources as git knows them (tracked, or new and not ignored), for the
# patterns given, e.g. our_files '*.cpp' '*.h'.
our_files() {
    git ls-files --cached --others --exclude-standard -- "$@" | while read -r file; do
        [ -f "$file" ] && echo "$file"
    done
}

# configure_normal: the build folder of scripts/build.sh, configured as it does
# (the "linux" preset), in BUILD_DIR.
configure_normal() {
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        cmake --preset linux -B "$BUILD_DIR" >/dev/null
    fi
}

# configure_sanitized <folder> <sanitizers>: a clang build with Qt's debug
# checks (Q_ASSERT) on, line tables for the reports, and no optimisation, so
# that no faulty access is optimised away before the sanitizer sees it.
configure_sanitized() {
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" \
        -DMIRALTO_WERROR=ON -DMIRALTO_SANITIZE="$2" >/dev/null
}

# new_report_dir <folder>: an empty folder for the sanitizer reports of one run.
new_report_dir() {
    rm -rf "$1/sanitizer-reports"
    mkdir -p "$1/sanitizer-reports"
    echo "$(absolute "$1")/sanitizer-reports"
}

# end_leftovers <folder>: a test that a sanitizer stopped cannot end the
# programs it started (Modbus test servers, stand-ins), which would then hold
# their addresses against the next run. Ends, by process id, every process
# still running a program of this build folder.
end_leftovers() {
    folder=$(absolute "$1")
    for exe in /proc/[0-9]*/exe; do
        program=$(readlink "$exe" 2>/dev/null) || continue
        case $program in
        "$folder/"*)
            pid=${exe#/proc/}
            pid=${pid%/exe}
            echo "Ending left-over process $pid: $program"
            kill "$pid" 2>/dev/null || true
            ;;
        esac
    done
}

# check_reports <folder>: fails, printing them, when any process of the run
# (a test or a program that a test started) wrote a sanitizer report.
check_reports() {
    reports=$(find "$1" -type f | sort)
    [ -z "$reports" ] && return 0
    for report in $reports; do
        echo "---- $report"
        cat "$report"
    done
    echo "$(echo "$reports" | wc -l) sanitizer report(s), see above"
    return 1
}
