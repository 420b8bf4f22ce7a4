#!/bin/sh
# Gate: the tree is formatted with the checked-in .clang-format. Prints each
# unformatted line; `clang-format -i <file>` mends it.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
our_files '*.cpp' '*.h' '*.c' | xargs -r clang-format --dry-run --Werror
echo "clang-format: $(our_files '*.cpp' '*.h' '*.c' | wc -l) files formatted"
