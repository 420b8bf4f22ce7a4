#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Miralto
# need. Idempotent: only what is missing is installed.
set -eu

PACKAGES="build-essential cmake pkg-config
qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
libpcap-dev libmodbus-dev
iproute2 iputils-arping tcpdump mbpoll arp-scan libcap2-bin uidmap acl
xvfb xauth xdotool imagemagick dpkg-dev file unzip nsis
clang clang-tidy clang-format libclang-rt-14-dev g++-mingw-w64-x86-64-posix shellcheck wine64"

# One query for all of them: the check costs a fraction of a second, so that
# every gate run may make it.
# shellcheck disable=SC2086
installed=" "$(dpkg-query -W -f='${Package}:${Status}\n' $PACKAGES 2>/dev/null |
    sed -n 's/^\([^:]*\):install ok installed$/\1/p' | tr '\n' ' ')
missing=""
for package in $PACKAGES; do
    case "$installed" in
    *" $package "*) ;;
    *) missing="$missing $package" ;;
    esac
done
[ -z "$missing" ] && exit 0

# As root directly (these machines have no sudo); otherwise through sudo.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "Missing:$missing. Run this script as root to install them." >&2
        exit 1
    fi
    SUDO="sudo"
fi
echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
