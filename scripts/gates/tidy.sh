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

# Sources that this build does not compile (Windows only) have no command.
compiled=$(mktemp)
trap 'rm -f "$compiled"' EXIT
grep '"file":' "$dir/compile_commands.json" | sed 's/.*"file": *"\(.*\)".*/\1/' >"$compiled"

# tidy <extra checks> <patterns>: one clang-tidy per source, JOBS at a time;
# each source's findings are printed together.
# shellcheck disable=SC2016 # the inner shell expands its own arguments
tidy() {
    checks=$1
    shift
    our_files "$@" | while read -r source; do
        grep -qxF "$ROOT/$source" "$compiled" && echo "$source"
    done | xargs -r -P"$JOBS" -n1 sh -c '
        output=$(clang-tidy --quiet -p "$0" --header-filter="$1" --checks="$2" "$3" 2>&1) && exit 0
        printf "%s\n" "$output"
        exit 1' "$dir" "$header_filter" "$checks"
}

status=0
tidy "" '*.cpp' || status=1
tidy "-cppcoreguidelines-*" '*.c' || status=1
[ $status -eq 0 ] && echo "clang-tidy: no findings"
exit $status
