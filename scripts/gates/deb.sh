#!/bin/sh
# Gate: the Debian package. Builds it from the normal build (cpack), installs it
# with apt, starts Miralto through its launcher as an unprivileged user (nobody,
# with a home folder of its own) on a private Xvfb display and waits for its
# window, checks the working folder the launcher made and the stand-ins'
# capabilities, and purges the package again, leaving the machine as it was.
# Needs root (apt-get, setcap in the postinst); refuses to run when a miralto
# package is installed already.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "deb gate: needs root (apt-get install and purge)" >&2
    exit 1
fi
if dpkg-query -W -f='${Status}' miralto 2>/dev/null | grep -q "installed"; then
    echo "deb gate: a miralto package is installed already; not touching it" >&2
    exit 1
fi

configure_normal
cmake --build "$BUILD_DIR" -j"$JOBS" --target miralto miralto-cli miralto_translations miralto_manpage cmd_standin \
    netsh_standin windump_standin

out="$(absolute "$GATES_PREFIX")deb"
rm -rf "$out"
mkdir -p "$out"
(cd "$out" && cpack -G DEB --config "$(absolute "$BUILD_DIR")/CPackConfig.cmake" >/dev/null)
package=$(ls "$out"/miralto_*.deb)
echo "Package: $package"
dpkg-deb --info "$package" | sed -n '/Depends/p'

work=$(mktemp -d)
# nobody must reach its home folder inside.
chmod 755 "$work"
home="$work/home"
mkdir -p "$home"
chown nobody:nogroup "$home"
xvfb_pid=""
app_pid=""
cleanup() {
    set +e
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq miralto >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {
    if eval "$1"; then
        echo "ok: $2"
    else
        echo "FAIL: $2"
        failures=$((failures + 1))
    fi
}

# The manual and the documents, read from the package itself: a system that
# leaves out /usr/share/man and /usr/share/doc on installing would not show them.
dpkg-deb -c "$package" | awk '{print $NF}' >"$work/contents"
for file in man/man1/miralto-cli.1.gz doc/miralto/README.md doc/miralto/guide.html doc/miralto/guide_de.html \
    doc/miralto/copyright; do
    check "grep -qx './usr/share/$file' '$work/contents'" "/usr/share/$file in the package"
done
dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/man/man1/miralto-cli.1.gz >"$work/manual.gz" || true
check "gzip -t '$work/manual.gz' && zcat '$work/manual.gz' | head -n 1 | grep -q '^.TH MIRALTO'" \
    "the manual is a gzip-compressed man page"
check "[ \"\$(od -An -tx1 -j3 -N5 '$work/manual.gz' | tr -d ' ')\" = 0000000000 ]" \
    "compressed without a name or time stamp (gzip -n)"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null

private=/usr/lib/miralto
for file in miralto miralto-cli WinDump.exe cmd netsh config.xml translations/de.qm; do
    check "[ -f $private/$file ]" "$private/$file installed"
done
check "[ \"\$(command -v miralto)\" = /usr/bin/miralto ]" "the launcher is on the PATH"
check "[ \"\$(readlink -f /usr/bin/miralto-cli)\" = /usr/bin/miralto ]" "miralto-cli starts through the launcher"
for standin in WinDump.exe cmd netsh; do
    check "! command -v $standin | grep -q miralto" "$standin is not on the PATH"
done
check "[ -f /usr/share/applications/miralto.desktop ]" "desktop entry installed"
check "[ -f /usr/share/icons/hicolor/scalable/apps/miralto.svg ]" "icon installed"
check "getcap $private/WinDump.exe | grep -q 'cap_net_raw=ep'" "WinDump.exe has cap_net_raw"
check "getcap $private/netsh | grep -q 'cap_net_admin,cap_net_raw=ep'" "netsh has cap_net_admin and cap_net_raw"
check "[ -z \"\$(getcap $private/miralto $private/cmd)\" ]" "the program and cmd have no capabilities"

# The command line, as nobody, without a display: it lists the interfaces.
check "env -i HOME=\"$home\" PATH=/usr/bin:/bin LANG=C.UTF-8 setpriv --reuid=nobody --regid=nogroup --clear-groups \
    miralto-cli interfaces | grep -qx lo" "miralto-cli lists the interfaces as nobody"

# A display of our own; -displayfd names the free one it took.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
timeout 30 sh -c "until [ -s '$work/display' ]; do sleep 0.1; done"
display=":$(cat "$work/display")"

# As the user nobody, with nothing of root's environment, as from a menu.
env -i HOME="$home" DISPLAY="$display" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    setpriv --reuid=nobody --regid=nogroup --clear-groups miralto >"$work/miralto.log" 2>&1 &
app_pid=$!
start=$(date +%s%N)
window=$(DISPLAY="$display" timeout 60 xdotool search --sync --onlyvisible --name '^Miralto$' | head -n 1) || true
check "[ -n \"$window\" ]" "the main window is shown"
if [ -n "$window" ]; then
    echo "Window after $((($(date +%s%N) - start) / 1000000)) ms"
    DISPLAY="$display" xwininfo -id "$window" | grep -E 'Map State|Width|Height'
fi
check "kill -0 $app_pid" "Miralto runs"
check "[ \"\$(stat -c %U /proc/$app_pid)\" = nobody ]" "it runs as nobody"
check "grep -q '^CapEff:.*0000000000000000' /proc/$app_pid/status" "with no capabilities of its own"
folder="$home/.local/share/miralto"
check "[ \"\$(readlink /proc/$app_pid/cwd)\" = \"$folder\" ]" "in the user's working folder"
check "[ -f $folder/config.xml ] && [ ! -L $folder/config.xml ]" "with its own config.xml"
for name in WinDump.exe cmd netsh translations; do
    check "[ \"\$(readlink $folder/$name)\" = $private/$name ]" "with a link $name"
done
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq miralto >/dev/null
check "! dpkg-query -W miralto >/dev/null 2>&1 || ! dpkg-query -W -f='\${Status}' miralto | grep -q installed" "package purged"
check "[ ! -e $private ] && [ ! -e /usr/bin/miralto ] && [ ! -L /usr/bin/miralto-cli ]" "nothing of it left"

if [ $failures -ne 0 ]; then
    echo "---- miralto's output"
    cat "$work/miralto.log"
    echo "deb gate: $failures failed checks"
    exit 1
fi
echo "deb gate: all checks passed"
