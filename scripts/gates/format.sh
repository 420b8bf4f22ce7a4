#!/bin/sh
# Gate: the tree is formatted with the checked-in .clang-format. Prints each
# unformatted line; `clang-format -i <file>` mends it.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
our_files '*.cpp' '*.h' '*.c' | xargs -r clang-format --dry-run --Werror
echo "clang-format: $(our_files '*.cpp' '*.h' '*.c' | wc -l) files formatted"

# The German translation is level with the sources: lupdate over a copy of
# de.ts changes nothing and leaves no text untranslated. A text that moved to
# another class keeps its German only when de.ts moves it too.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp translations/de.ts "$copy/de.ts"
/usr/lib/qt5/bin/lupdate -no-obsolete -locations none src Common -ts "$copy/de.ts" >/dev/null 2>&1
if ! cmp -s translations/de.ts "$copy/de.ts"; then
    diff -u translations/de.ts "$copy/de.ts" | head -40
    echo "translations/de.ts is not level with the sources: cmake --build build --target update_translations, then translate"
    exit 1
fi
if grep -q 'type="unfinished"' translations/de.ts; then
    grep -B2 'type="unfinished"' translations/de.ts | head -20
    echo "translations/de.ts has untranslated texts"
    exit 1
fi
echo "translations/de.ts: level with the sources, every text translated"
