#!/bin/sh
# Gate: clang-tidy with the checked-in .clang-tidy over our own sources
# (generated moc/uic/rcc files excluded), with the compile commands and
# generated headers of the AddressSanitizer build (a clang build). Any finding
# fails the gate. C sources are checked without the C++ Core Guidelines.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
dir="${GATES_PREFIX}asan"

configure_sanitized "$dir" address,undefined
cmake --build "$dir" --target autogen -j"$JOBS" >/dev/null

# Findings in our own headers count; those in Qt's or in generated ones not.
root_regex=$(printf '%s' "$ROOT" | sed 's/[][\.*^$+?(){}|]/\\&/g')
header_filter="^$root_regex/(src|Common|platform|tools|tests)/"

# The sources this build compiles (a Windows-only source has no command here).
commands=$(grep '"file":' "$dir/compile_commands.json" | sed 's/.*"file": *"\(.*\)".*/\1/')
compiled() {
    our_files "$@" | while read -r source; do
        printf '%s\n' "$commands" | grep -qxF "$ROOT/$source" && echo "$source"
    done
}

# tidy <extra checks> <source>...: one clang-tidy per source, JOBS at a time;
# each source's findings are printed together.
# shellcheck disable=SC2016 # the inner shell expands its own arguments
tidy() {
    checks=$1
    shift
    printf '%s\n' "$@" | xargs -r -P"$JOBS" -n1 sh -c '
        output=$(clang-tidy --quiet -p "$0" --header-filter="$1" --checks="$2" "$3" 2>&1) && exit 0
        printf "%s\n" "$output"
        exit 1' "$dir" "$header_filter" "$checks"
}

cpp_sources=$(compiled '*.cpp')
c_sources=$(compiled '*.c')
status=0
# shellcheck disable=SC2086 # one source per word
tidy "" $cpp_sources || status=1
# shellcheck disable=SC2086
tidy "-cppcoreguidelines-*" $c_sources || status=1
count=$(echo "$cpp_sources $c_sources" | wc -w)
[ $status -eq 0 ] && echo "clang-tidy: $count sources, no findings"
exit $status
