#!/bin/bash
# Lab smoke test: the lab comes up (twice: the second "up" changes nothing), a reboot of
# the simulated device is seen by a capture in the pc namespace as "who-has A tell A"
# from the device's MAC, a reconfiguration across the veth pair takes effect at the next
# reboot, and "down" (twice) leaves no namespace, process or state behind. Then the
# whole cycle once more, and a cycle with two devices on the segment.
# Environment: MIRALTO_LAB (the lab script), MIRALTO_SENSOR_SIM (the simulator).
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the lab creates network namespaces, which needs root"
    exit 77
fi

LAB=${MIRALTO_LAB:?the lab script}
export MIRALTO_SENSOR_SIM=${MIRALTO_SENSOR_SIM:?the simulator}
export MIRALTO_LAB_PREFIX=msim-smoke$$
NS_PC=$MIRALTO_LAB_PREFIX-pc
NS_DEV=$MIRALTO_LAB_PREFIX-dev
NS_DEV2=$MIRALTO_LAB_PREFIX-dev2
STATE_DIR=/run/miralto-lab-$MIRALTO_LAB_PREFIX
DEVICE_MAC=00:11:22:33:44:55
SECOND_MAC=00:11:22:33:44:66
WAIT_S=10

scratch=$(mktemp -d)
capture_pid=

cleanup() {
    if [ -n "$capture_pid" ]; then
        kill "$capture_pid" 2>/dev/null || true
        wait "$capture_pid" 2>/dev/null || true
    fi
    "$LAB" down >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits, bounded, until the command given succeeds.
wait_until() {
    local deadline=$((SECONDS + WAIT_S))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# The pid of device 1, or of device 2 with the argument 2.
sim_pid() {
    cat "$STATE_DIR/sensor-sim${1:-}.pid"
}

ns_listed() {
    ip netns list | awk '{ print $1 }' | grep -qxF -- "$1"
}

host_snapshot() {
    # What the lab must never change: the host's links, addresses and routes. Only what
    # the lab could have made counts, since tests running beside this one may add links.
    { ip -o link show; ip -o -4 addr show; ip -4 route show; } | grep -E 'lab-(pc|dev)0|192\.168\.(0|7)\.' | sort || true
}

start_capture() {
    : >"$scratch/capture.txt"
    : >"$scratch/capture.err"
    ip netns exec "$NS_PC" tcpdump -i lab-pc0 -e -n -l --immediate-mode arp \
        >"$scratch/capture.txt" 2>"$scratch/capture.err" &
    capture_pid=$!
    wait_until grep -q "listening on" "$scratch/capture.err" || fail "capture did not start: $(cat "$scratch/capture.err")"
}

stop_capture() {
    kill "$capture_pid"
    wait "$capture_pid" 2>/dev/null || true
    capture_pid=
}

# Announcements of address $1 from MAC $2 (default the first device's).
announcements_of() {
    grep -cE "^[0-9:.]+ ${2:-$DEVICE_MAC} > ff:ff:ff:ff:ff:ff, ethertype ARP .*Request who-has ${1//./\\.} tell ${1//./\\.}," \
        "$scratch/capture.txt" || true
}

three_announcements_of() {
    [ "$(announcements_of "$@")" -ge 3 ]
}

modbus_from_pc() {
    ip netns exec "$NS_PC" mbpoll -m tcp -a 255 -t 4:hex -0 -r 64016 -1 -o 2 "$@"
}

status_says() {
    local status
    status=$("$LAB" status) && grep -qF -- "$1" <<<"$status"
}

# Gone, or ended and only waiting to be reaped by whoever adopted it.
process_gone() {
    [ ! -d "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

check_down() {
    ! ns_listed "$NS_PC" || fail "$NS_PC is left"
    ! ns_listed "$NS_DEV" || fail "$NS_DEV is left"
    ! ns_listed "$NS_DEV2" || fail "$NS_DEV2 is left"
    [ ! -e "$STATE_DIR" ] || fail "$STATE_DIR is left"
    [ -z "${1:-}" ] || wait_until process_gone "$1" || fail "the simulator (pid $1) still runs"
    [ "$(host_snapshot)" = "$host_before" ] || fail "the host's links, addresses or routes changed"
}

host_before=$(host_snapshot)

echo "== cycle 1: up, up again"
"$LAB" up >"$scratch/up.txt" || fail "lab up: $(cat "$scratch/up.txt")"
first_pid=$(sim_pid)
"$LAB" up >/dev/null || fail "second lab up"
[ "$(sim_pid)" = "$first_pid" ] || fail "the second up started another simulator"
[ "$(ip -n "$NS_PC" -o link show | wc -l)" -eq 2 ] || fail "the second up added links"
"$LAB" status >"$scratch/status.txt" || fail "lab status after up: $(cat "$scratch/status.txt")"
grep -q "192.168.7.5/24" "$scratch/status.txt" || fail "pc address missing in: $(cat "$scratch/status.txt")"
grep -q "$DEVICE_MAC" "$scratch/status.txt" || fail "device MAC missing in: $(cat "$scratch/status.txt")"
grep -q "192.168.0.10/24" "$scratch/status.txt" || fail "device address missing in: $(cat "$scratch/status.txt")"
[ "$(host_snapshot)" = "$host_before" ] || fail "lab up changed the host's links, addresses or routes"

echo "== reboot seen from the pc namespace"
start_capture
"$LAB" reboot-device >/dev/null || fail "reboot-device"
wait_until three_announcements_of 192.168.0.10 ||
    fail "no announcement of 192.168.0.10 from $DEVICE_MAC in: $(cat "$scratch/capture.txt")"

echo "== reconfiguration across the veth pair"
# As the program does for a device outside its subnet: a temporary address in the
# device's subnet on the pc side, removed after the write.
ip -n "$NS_PC" addr add 192.168.0.5/24 dev lab-pc0
read_registers=$(modbus_from_pc -c 6 192.168.0.10) || fail "read across the veth pair: $read_registers"
echo "$read_registers" | grep -qE "\[64017\]:[[:space:]]+0x000A" || fail "factory block not read: $read_registers"
written=$(modbus_from_pc 192.168.0.10 0xC0A8 0x0014 0xFFFF 0xFF00 0xC0A8 0x0001) || fail "write: $written"
ip -n "$NS_PC" addr del 192.168.0.5/24 dev lab-pc0
"$LAB" reboot-device >/dev/null || fail "second reboot-device"
wait_until three_announcements_of 192.168.0.20 ||
    fail "no announcement of 192.168.0.20 in: $(cat "$scratch/capture.txt")"
stop_capture
ip -n "$NS_DEV" -o -4 addr show dev lab-dev0 | grep -q " 192.168.0.20/24 " || fail "device address not changed"
! ip -n "$NS_DEV" -o -4 addr show dev lab-dev0 | grep -q " 192.168.0.10/" || fail "old device address kept"
status_says "current parameters: 192.168.0.20 255.255.255.0 192.168.0.1" || fail "status after reboot"

echo "== down, down again"
"$LAB" down >/dev/null || fail "lab down"
"$LAB" down >/dev/null || fail "second lab down"
check_down "$first_pid"
if "$LAB" status >/dev/null; then fail "status says up after down"; fi

echo "== cycle 2: up, down"
"$LAB" up >/dev/null || fail "lab up, second cycle"
second_pid=$(sim_pid)
# A fresh lab starts from the factory settings again.
status_says "current parameters: 192.168.0.10 255.255.255.0 192.168.0.2" || fail "second cycle status"
"$LAB" down >/dev/null || fail "lab down, second cycle"
check_down "$second_pid"

echo "== cycle 3: two devices at one address on one segment"
export LAB_DEVICES=2
"$LAB" up >"$scratch/up.txt" || fail "lab up with two devices: $(cat "$scratch/up.txt")"
twin_pid=$(sim_pid 2)
grep -q "$SECOND_MAC" "$scratch/up.txt" || fail "second device missing in: $(cat "$scratch/up.txt")"
ip -n "$NS_PC" -d -o link show lab-pc0 | grep -q ' bridge ' || fail "lab-pc0 is no bridge"
start_capture
"$LAB" reboot-device 2 >/dev/null || fail "reboot-device 2"
"$LAB" reboot-device 1 >/dev/null || fail "reboot-device 1"
wait_until three_announcements_of 192.168.0.10 "$SECOND_MAC" ||
    fail "no announcement of 192.168.0.10 from $SECOND_MAC in: $(cat "$scratch/capture.txt")"
wait_until three_announcements_of 192.168.0.10 ||
    fail "no announcement of 192.168.0.10 from $DEVICE_MAC in: $(cat "$scratch/capture.txt")"
stop_capture
"$LAB" power-off 2 >/dev/null || fail "power-off 2"
process_gone "$twin_pid" || fail "device 2 (pid $twin_pid) still runs after power-off"
if "$LAB" status >/dev/null; then fail "status says up with device 2 powered off"; fi
"$LAB" up >/dev/null || fail "lab up powering device 2 on again"
[ "$(sim_pid 2)" != "$twin_pid" ] || fail "device 2 was not started again"
twin_pid=$(sim_pid 2)
"$LAB" down >/dev/null || fail "lab down with two devices"
check_down "$twin_pid"
echo "PASS"
