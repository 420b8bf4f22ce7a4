#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Miralto
# need. Idempotent: only what is missing is installed.
set -eu

PACKAGES="build-essential cmake pkg-config
qtbase5-dev qttools5-dev qttools5-dev-tools
libpcap-dev libmodbus-dev
iproute2 iputils-arping tcpdump mbpoll libcap2-bin uidmap acl
xvfb xauth
clang clang-tidy clang-format libclang-rt-14-dev g++-mingw-w64-x86-64-posix shellcheck"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
