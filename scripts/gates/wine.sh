#!/bin/sh
# Gate: the Windows programs run under Wine (Debian's wine64), in a fresh Wine
# prefix in the build folder (WINEDEBUG=-all; the prefix's wineserver is ended
# afterwards), inside the pc namespace of a lab of the gate's own
# (tools/lab/lab, prefix miralto-wine; needs root) and under Xvfb: Wine sees
# only that namespace's interfaces, and nothing touches the host's. It runs a
# copy of the windows gate's installed folder (that gate runs first when the
# folder is missing):
# 1. tst_win32: the Win32 functions behind the portable ones
#    (Common/NetworkDiagnostic/src/win32, plain C++ built here).
# 2. miralto-cli.exe --help and interfaces: the lab's interface listed by its
#    name through the real Qt's QNetworkInterface.
# 3. The Windows test programs (tests/windows), when the windows gate built
#    them: tst_netsh, tst_windowsoutputs and tst_windows.
# Then, with the doubles below in place:
# 4. miralto.exe: its main window appears (xdotool, within 60 s); a
#    screenshot with its interface box opened (the namespace's adapters)
#    goes to build-wine/windows-main-window.png, and the program is ended by
#    its process id.
# 5. The Windows road: miralto-cli.exe, and the window driven by its test
#    program (tests/windows/tst_windowroad.cpp), scan, read and write the lab's
#    simulated device (sensor-sim, run natively on the device side), giving
#    the PC a temporary address in the device's subnet and removing it again.
#    Real: the program and Qt's DLLs, Wine's sockets (Modbus TCP to the
#    simulator), GetAdaptersAddresses, GetIpNetTable2 and
#    GetUnicastIpAddressEntry (the address checks), QProcess starting the
#    programs. Through doubles (tests/windows/doubles, built here with
#    mingw-w64), as Wine has no capture driver, its netsh changes nothing and
#    its cmd does not echo piped commands:
#    - cmd.exe and netsh.exe in the prefix's system32, run in place of Wine's
#      own (WINEDLLOVERRIDES); Miralto writes no script unless chcp's echo
#      came back, and only the netsh double records calls;
#    - WinDump.exe beside the program and in its working folder: lists Wine's
#      adapters by their AdapterName GUIDs, and announces the lab device at
#      its factory address instead of capturing;
#    - netsh.exe records each call and the bytes of its script, and the gate
#      runs the call with the Linux netsh stand-in (iproute2) in the pc
#      namespace, so that the address really comes and goes.
#    Checked: the device found, its parameters read, the write stored by the
#    simulator (its log), every netsh script line ending in exactly "\r\n",
#    and the temporary address gone afterwards.
# Every failed check fails the gate; each part's time is printed.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
CXX=x86_64-w64-mingw32-g++-posix
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

out="$(absolute "$GATES_PREFIX")wine"
windows_dir="$(absolute "$GATES_PREFIX")windows"
app="$out/Miralto"
record="$out/netsh"
lab_prefix=miralto-wine
pc_ns=$lab_prefix-pc
pc_iface=lab-pc0
device_mac=00:11:22:33:44:55
linux_build=$(absolute "$BUILD_DIR")
export WINEPREFIX="$out/prefix" WINEDEBUG=-all MIRALTO_LAB_PREFIX=$lab_prefix \
    MIRALTO_LAB_STATE_DIR="$out/lab" LAB_PC_IFACE=$pc_iface MIRALTO_BUILD_DIR="$linux_build"

# took <what>: prints how long the part since the last one took.
started=$(date +%s)
took() {
    echo "Wine: $1 took $(($(date +%s) - started)) s"
    started=$(date +%s)
}

# check <what> <file> <fixed text>: the text is in the file, else the file is shown.
status=0
check() {
    if grep -qF -- "$3" "$2"; then
        echo "Wine: $1: passed"
    else
        echo "Wine: $1: FAILED, \"$3\" not in:"
        cat "$2"
        status=1
    fi
}

# The main window, on the display of xvfb-run.
show_window() {
    "$WINE" miralto.exe >"$out/miralto.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 60); do
        window=$(xdotool search --name '^Miralto$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 1
    done
    # The first paint follows the window's appearance. A click on the
    # interface box opens its list (a window of its own): the screen, trimmed
    # of Xvfb's black, shows both.
    if [ -n "$window" ]; then
        sleep 3
        xdotool mousemove --window "$window" 250 285 click 1
        sleep 1
        import -window root -trim +repage "$out/windows-main-window.png"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$window" ]
}

# Runs the netsh calls that the netsh double hands over, until it is ended.
answer_netsh() {
    cd "$record"
    while :; do
        for request in *.request; do
            [ -f "$request" ] || continue
            call=${request%.request}
            # shellcheck disable=SC2046 # the request's words are the arguments
            "$linux_build/run/netsh" $(cat "$request") >"$call.output" 2>&1 && answer=0 || answer=$?
            rm "$request"
            echo "$answer" >"$call.status.new"
            mv "$call.status.new" "$call.status"
        done
        sleep 0.02
    done
}

# scripts_end_lines_in_crlf: every script that netsh was given ends each line
# in exactly "\r\n".
scripts_end_lines_in_crlf() {
    scripts=$(find "$record" -name '*.script')
    [ -n "$scripts" ] || { echo "Wine: no netsh script was run"; return 1; }
    cr=$(printf '\r')
    for script in $scripts; do
        if LC_ALL=C grep -q "$cr$cr" "$script" || LC_ALL=C grep -qv "$cr\$" "$script"; then
            echo "Wine: netsh script $script has a line not ending in exactly CR LF:"
            od -c "$script"
            return 1
        fi
    done
    echo "Wine: $(echo "$scripts" | wc -l) netsh scripts, every line ending in CR LF: passed"
}

# Everything Wine runs, inside the pc namespace under Xvfb (the gate calls
# itself).
inside() {
    "$WINE" wineboot --init >/dev/null 2>&1
    took "making the Wine prefix"

    "$WINE" "$out/tst_win32.exe" || status=1
    took "tst_win32"

    cd "$app"
    "$WINE" miralto-cli.exe --help >"$out/help.txt" 2>&1 || status=1
    check "miralto-cli --help" "$out/help.txt" "interfaces"
    "$WINE" miralto-cli.exe interfaces >"$out/interfaces.txt" 2>&1 || status=1
    check "miralto-cli interfaces" "$out/interfaces.txt" "$pc_iface"
    took "miralto-cli --help and interfaces"

    # The Windows test programs in a copy of their folder, with the installed
    # folder's libraries and plugins, Qt Test and the offscreen platform.
    if [ -d "$windows_dir/build/windows-tests" ]; then
        cp -r "$windows_dir/build/windows-tests" "$out/"
        cp -r "$app"/*.dll "$app"/platforms "$windows_dir/qt/bin/Qt5Test.dll" "$out/windows-tests/"
        cp "$windows_dir/qt/plugins/platforms/qoffscreen.dll" "$out/windows-tests/platforms/"
        cd "$out/windows-tests"
        # Qt Test's output reaches Wine's standard output only through a file
        # (the current drive Z: is the Linux root).
        for test in tst_*.exe; do
            report="$out/windows-tests/${test%.exe}.txt"
            if QT_QPA_PLATFORM=offscreen "$WINE" "$test" -o "$report,txt"; then
                echo "Wine: $test: $(grep '^Totals' "$report")"
            else
                cat "$report"
                echo "Wine: $test FAILED"
                status=1
            fi
        done
        cd "$app"
        took "the Windows test programs"
    else
        echo "Wine: no Windows test programs built (MIRALTO_WINDOWS_TESTS): skipped"
    fi

    # The Windows road, with the doubles in place.
    "$WINESERVER" -w
    system32="$WINEPREFIX/drive_c/windows/system32"
    cp "$out/cmd.exe" "$out/netsh.exe" "$system32/"
    working="$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -path '*/AppData/Local' | head -n 1)/Miralto"
    mkdir -p "$working"
    cp "$out/WinDump.exe" "$app/"
    cp "$out/WinDump.exe" "$working/"
    mkdir -p "$record"
    answer_netsh &
    answerer=$!
    trap 'kill "$answerer" 2>/dev/null || true' EXIT
    export WINEDLLOVERRIDES="cmd.exe=n;netsh.exe=n" MIRALTO_NETSH_RECORD="Z:$record"

    if show_window; then
        echo "Wine: main window shown: passed ($out/windows-main-window.png)"
    else
        echo "Wine: main window shown: FAILED (no window named Miralto within 60 s)"
        cat "$out/miralto.log"
        status=1
    fi
    took "miralto.exe under Xvfb"

    road_status=0
    (
        target="--interface $pc_iface --mac $device_mac"
        # shellcheck disable=SC2086 # the options' words
        "$WINE" miralto-cli.exe scan --interface $pc_iface --seconds 5 >"$out/scan.txt" 2>&1 &&
            "$WINE" miralto-cli.exe read $target --ip 192.168.0.10 >"$out/read.txt" 2>&1 &&
            "$WINE" miralto-cli.exe write $target --ip 192.168.0.10 --new-ip 192.168.0.20 \
                --mask 255.255.255.0 --gateway 192.168.0.1 >"$out/write.txt" 2>&1
    ) || road_status=$?
    # The window's road, driven by its test program, where the capture double
    # is found in the program's working folder.
    window_road=skipped
    if [ -f "$out/windows-tests/tst_windowroad.exe" ]; then
        cp "$out/WinDump.exe" "$out/windows-tests/"
        cd "$out/windows-tests"
        if MIRALTO_ROAD_INTERFACE=$pc_iface QT_QPA_PLATFORM=offscreen \
            "$WINE" tst_windowroad.exe -o "$out/windowroad.txt,txt"; then
            window_road=passed
        else
            cat "$out/windowroad.txt"
            window_road=FAILED
            status=1
        fi
        cd "$app"
    fi
    kill "$answerer"
    wait "$answerer" 2>/dev/null || true
    [ $road_status -eq 0 ] || { echo "Wine: the road's miralto-cli failed ($road_status)"; status=1; }
    touch "$out/scan.txt" "$out/read.txt" "$out/write.txt"
    check "scan finds the device" "$out/scan.txt" "192.168.0.10"
    check "read gives the device's parameters" "$out/read.txt" "192.168.0.2"
    check "the simulator stored the write" "$MIRALTO_LAB_STATE_DIR/sensor-sim.log" \
        "stored pending 192.168.0.20 255.255.255.0 192.168.0.1"
    echo "Wine: the window's road (tst_windowroad): $window_road"
    check "the simulator stored the window's write" "$MIRALTO_LAB_STATE_DIR/sensor-sim.log" \
        "stored pending 192.168.0.21 255.255.255.0 192.168.0.1"
    check "netsh double ran a script" "$record/calls.txt" "-f "
    scripts_end_lines_in_crlf || status=1
    if ip -4 addr show dev "$pc_iface" | grep -q 'inet 192\.168\.0\.'; then
        echo "Wine: the PC's temporary address was left on $pc_iface: FAILED"
        status=1
    else
        echo "Wine: the PC's temporary address removed again: passed"
    fi
    took "the Windows road"

    "$WINESERVER" -k 2>/dev/null || true
    return $status
}

if [ "${1:-}" = --inside ]; then
    inside
    exit
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "The wine gate needs root for its lab's network namespaces"
    exit 1
fi
[ -f "$windows_dir/Miralto/miralto.exe" ] || "$ROOT/scripts/gates/windows.sh"
rm -rf "$out"
mkdir -p "$out"
cp -r "$windows_dir/Miralto" "$app"

win32=Common/NetworkDiagnostic/src/win32
$CXX -std=c++17 -municode -O1 -Wall -Wextra -Werror -static \
    -I"$win32" -Itests/NetworkDiagnostic/windows \
    "$win32/adapteridentity.cpp" "$win32/consolecodepage.cpp" \
    "$win32/processkill.cpp" "$win32/windowsversion.cpp" \
    tests/NetworkDiagnostic/windows/tst_win32.cpp \
    -liphlpapi -o "$out/tst_win32.exe"
doubles=tests/windows/doubles
for double in cmd:cmd netsh:netsh windump:WinDump; do
    $CXX -std=c++17 -O1 -Wall -Wextra -Werror -static "$doubles/${double%%:*}.cpp" -liphlpapi \
        -o "$out/${double#*:}.exe"
done
took "building the Win32 tests and the doubles"

# The lab's simulator and the Linux netsh stand-in that the netsh double hands its calls to.
configure_normal
cmake --build "$BUILD_DIR" -j"$JOBS" --target sensor-sim netsh_standin >/dev/null
took "building the simulator and the netsh stand-in"

trap '"$WINESERVER" -k 2>/dev/null || true; tools/lab/lab down >/dev/null 2>&1 || true' EXIT
tools/lab/lab up >/dev/null
# Wine's first process starts the prefix's desktop, which keeps the display
# it was given: Xvfb is there from the start.
ip netns exec "$pc_ns" xvfb-run -a -s "-screen 0 1280x800x24" "$ROOT/scripts/gates/wine.sh" --inside || status=1
exit $status
