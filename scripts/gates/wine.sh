#!/bin/sh
# Gate: the Win32 functions that Miralto calls on Windows (adapter GUID,
# console code page, process kill, Windows version; Common/NetworkDiagnostic/
# src/win32) run for real. Debian's mingw-w64 builds them with their test
# program (tests/NetworkDiagnostic/windows/tst_win32.cpp; plain C++, no Qt
# for Windows exists here), and Debian's Wine runs it in a fresh Wine prefix
# inside the build folder. A failed check fails the gate.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
CXX=x86_64-w64-mingw32-g++-posix
WINE=/usr/lib/wine/wine64

out="$(absolute "$GATES_PREFIX")wine"
rm -rf "$out"
mkdir -p "$out"

win32=Common/NetworkDiagnostic/src/win32
$CXX -std=c++17 -municode -O1 -Wall -Wextra -Werror -static \
    -I"$win32" -Itests/NetworkDiagnostic/windows \
    "$win32/adapteridentity.cpp" "$win32/consolecodepage.cpp" \
    "$win32/processkill.cpp" "$win32/windowsversion.cpp" \
    tests/NetworkDiagnostic/windows/tst_win32.cpp \
    -liphlpapi -o "$out/tst_win32.exe"

# WINEDEBUG=-all keeps Wine's own diagnostics out; the prefix's first set-up
# prints a harmless line about rundll32.exe.
export WINEPREFIX="$out/prefix" WINEDEBUG=-all
status=0
"$WINE" "$out/tst_win32.exe" || status=$?
# The prefix's own server, which would linger a few seconds.
/usr/lib/wine/wineserver -k 2>/dev/null || true
exit $status
