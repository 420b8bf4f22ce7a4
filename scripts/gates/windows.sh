#!/bin/sh
# Gate: the Windows branches compile. Debian's mingw-w64 cross compiler checks
# every source file of the program (src/, Common/) with -fsyntax-only against
# Debian's Qt 5 headers: _WIN32 is defined, so Q_OS_WIN is, and the
# `#ifdef Q_OS_WIN` code is compiled. Include paths and defines come from the
# normal Linux build's compile_commands.json, with its generated moc/uic
# headers. windres compiles the program's resource scripts. Then the tree is
# configured as on Windows with default options (cmake/mingw-w64.cmake, with
# Debian's Qt configuration files in place of a Qt for Windows): the tests are
# off, pkg-config, Qt Test and the Linux stand-ins are not needed, and the
# install step and packages are the Windows ones (windeployqt and makensis
# named, as a Qt and NSIS for Windows would give them). It cannot link or run the
# program; an error fails the gate.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
CXX=x86_64-w64-mingw32-g++-posix
WINDRES=x86_64-w64-mingw32-windres

configure_normal
cmake --build "$BUILD_DIR" --target autogen -j"$JOBS" >/dev/null

flags_dir=$(mktemp -d)
trap 'rm -rf "$flags_dir"' EXIT

# One file of compiler arguments per source (scripts/gates/compile_args.py).
our_files 'src/*.cpp' 'Common/*.cpp' |
    /usr/bin/python3 "$ROOT/scripts/gates/compile_args.py" "$ROOT" "$BUILD_DIR/compile_commands.json" "$flags_dir"

# UNICODE as a Qt build on Windows defines it; -Wno-attributes for the ELF
# visibility attributes in Debian's Qt headers.
status=0
count=$(find "$flags_dir" -name '*.args' | wc -l)
find "$flags_dir" -name '*.args' -print0 | xargs -0 -P"$JOBS" -I{} \
    $CXX -fsyntax-only -Wno-attributes -DUNICODE -D_UNICODE @{} || status=1

for script in $(our_files '*.rc'); do
    $WINDRES -I "$(dirname "$script")" -i "$script" -o "$flags_dir/resource.o" || status=1
    count=$((count + 1))
done

[ $status -eq 0 ] && echo "Windows compile check: $count files compile"

windows_dir="$(absolute "$GATES_PREFIX")windows-configure"
rm -rf "$windows_dir"
mkdir -p "$windows_dir"
if cmake -S . -B "$windows_dir" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_PREFIX_PATH=/usr/lib/x86_64-linux-gnu/cmake \
    -DMIRALTO_WINDEPLOYQT=C:/Qt/bin/windeployqt.exe -DMIRALTO_MAKENSIS=C:/NSIS/makensis.exe \
    >"$windows_dir/configure.log" 2>&1; then
    cache="$windows_dir/CMakeCache.txt"
    install_rules="$windows_dir/cmake_install.cmake $windows_dir/src/cmake_install.cmake"
    grep -q "^MIRALTO_BUILD_TESTS:BOOL=OFF" "$cache" || { echo "Windows configure: tests are on"; status=1; }
    for unexpected in "^Qt5Test_DIR:PATH=/" "^PKG_CONFIG_EXECUTABLE:" "^MIRALTO_PCAP"; do
        ! grep -q "$unexpected" "$cache" || { echo "Windows configure: looked for $unexpected"; status=1; }
    done
    # shellcheck disable=SC2086
    for installed in miralto.exe config.xml Icon.ico de.qm windeployqt.exe; do
        cat $install_rules 2>/dev/null | grep -q "$installed" ||
            { echo "Windows configure: $installed not installed"; status=1; }
    done
    grep -q 'CPACK_GENERATOR "ZIP;NSIS"' "$windows_dir/CPackConfig.cmake" ||
        { echo "Windows configure: no ZIP and NSIS packages"; status=1; }
    [ $status -eq 0 ] && echo "Windows configure check: tests off, no pkg-config or Qt Test, the working folder" \
        "installed with windeployqt, ZIP and NSIS packages"
else
    cat "$windows_dir/configure.log"
    echo "Windows configure failed"
    status=1
fi
exit $status
