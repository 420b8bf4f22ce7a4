#!/bin/sh
# Gate: the Windows build. Qt 5.15 for 64-bit Windows (mingw-w64, the archive
# of ../shared/winqt, made once by its build.sh and never rebuilt here) is
# unpacked into the gate's folder; Debian's mingw-w64 cross compiler builds
# miralto.exe, miralto-cli.exe and, with MIRALTO_WINDOWS_TESTS, the Windows
# test program against it (cmake/mingw-w64.cmake, Release, warnings are
# errors), and Debian's lrelease makes the German texts. `cmake --install`
# lays out the installed folder, cpack packs it as the Windows download (ZIP,
# and the NSIS installer with Debian's makensis), and the ZIP must hold the
# program, the command line, Qt's libraries and plugins, the mingw run-time
# libraries, the German texts, config.xml and the icon. windres compiles every
# resource script of ours, also those no target uses. The wine gate runs the
# installed folder. An error fails the gate.
#
# In the gate's folder (the gates' prefix and "windows", build-windows by
# default): the packages miralto-<version>-win64.zip and .exe, and the folders
# qt (Qt for Windows), build and Miralto (installed).
# MIRALTO_WINDOWS_QT_ARCHIVE names another Qt archive.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
WINDRES=x86_64-w64-mingw32-windres
QT_ARCHIVE=${MIRALTO_WINDOWS_QT_ARCHIVE:-$ROOT/../shared/winqt/qt-5.15.8-win64-mingw.tar.xz}

windows_dir="$(absolute "$GATES_PREFIX")windows"
qt_dir="$windows_dir/qt"
build_dir="$windows_dir/build"
install_dir="$windows_dir/Miralto"

# took <what>: prints how long the step since the last one took.
started=$(date +%s)
took() {
    echo "Windows build: $1 took $(($(date +%s) - started)) s"
    started=$(date +%s)
}

unpack_qt() {
    if [ ! -f "$QT_ARCHIVE" ]; then
        echo "Qt for Windows not found: $QT_ARCHIVE (set MIRALTO_WINDOWS_QT_ARCHIVE)"
        return 1
    fi
    rm -rf "$qt_dir"
    mkdir -p "$qt_dir"
    # The archive's own times are kept, so an unchanged Qt rebuilds nothing.
    tar -xJf "$QT_ARCHIVE" -C "$qt_dir"
}

configure() {
    launcher=""
    command -v ccache >/dev/null 2>&1 && launcher=ccache
    cmake -S . -B "$build_dir" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
        -DCMAKE_PREFIX_PATH="$qt_dir" -DCMAKE_BUILD_TYPE=Release -DMIRALTO_WERROR=ON \
        -DMIRALTO_WINDOWS_TESTS=ON \
        -DQt5LinguistTools_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools \
        -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
        >"$windows_dir/configure.log" 2>&1 || { cat "$windows_dir/configure.log"; return 1; }
}

build() {
    cmake --build "$build_dir" -j"$JOBS" >"$windows_dir/build.log" 2>&1 || { cat "$windows_dir/build.log"; return 1; }
}

install_folder() {
    rm -rf "$install_dir"
    cmake --install "$build_dir" --prefix "$install_dir" >/dev/null
}

package() {
    rm -f "$windows_dir"/miralto-*-win64.zip "$windows_dir"/miralto-*-win64.exe
    (cd "$build_dir" && cpack -G ZIP -B "$windows_dir" >/dev/null)
    if command -v makensis >/dev/null 2>&1; then
        (cd "$build_dir" && cpack -G NSIS -B "$windows_dir" >/dev/null)
    fi
    rm -rf "$windows_dir/_CPack_Packages"
}

mkdir -p "$windows_dir"
unpack_qt
took "unpacking Qt"
configure
took "configuring"
build
took "building"
install_folder
took "installing"
package
took "packing"

status=0
for script in $(our_files '*.rc'); do
    $WINDRES -I "$(dirname "$script")" -i "$script" -o "$windows_dir/resource.o" || status=1
done
rm -f "$windows_dir/resource.o"

zip=$(find "$windows_dir" -maxdepth 1 -name 'miralto-*-win64.zip')
if [ -z "$zip" ]; then
    echo "Windows package: no ZIP in $windows_dir"
    exit 1
fi
# The ZIP's entries below its top folder (miralto-<version>-win64/).
contents=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||')
missing=""
for file in miralto.exe miralto-cli.exe \
    Qt5Core.dll Qt5Gui.dll Qt5Widgets.dll Qt5Network.dll Qt5Concurrent.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
    translations/de.qm config.xml Icon.ico; do
    echo "$contents" | grep -qxF "$file" || missing="$missing $file"
done
if [ -n "$missing" ]; then
    echo "Windows package $(basename "$zip") lacks:$missing"
    status=1
fi
# The command line is a program without windows: no Qt Gui or Widgets.
cli_imports=$(x86_64-w64-mingw32-objdump -p "$install_dir/miralto-cli.exe" | sed -n 's/^\tDLL Name: //p')
if echo "$cli_imports" | grep -qE '^Qt5(Gui|Widgets)\.dll$'; then
    echo "miralto-cli.exe links Qt's window libraries: $(echo "$cli_imports" | tr '\n' ' ')"
    status=1
fi
[ $status -eq 0 ] && echo "Windows package: $(basename "$zip") ($(du -k "$zip" | cut -f1) kB)" \
    "$(find "$windows_dir" -maxdepth 1 -name 'miralto-*-win64.exe' -printf 'and %f ')holds all it needs"
exit $status
