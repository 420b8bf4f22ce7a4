#!/bin/sh
# Gate: shellcheck over every shell script of ours (found by its "#!" line, so
# that scripts without an extension, such as tools/lab/lab, count too).
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"

scripts=$(our_files '*' | while read -r file; do
    case $(head -n 1 "$file" 2>/dev/null) in
    '#!'*sh*) echo "$file" ;;
    esac
done)
count=$(echo "$scripts" | wc -l)
# shellcheck disable=SC2086 # one argument per script; our paths hold no blanks
shellcheck --external-sources $scripts
echo "shellcheck: $count scripts clean"
