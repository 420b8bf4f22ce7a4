#!/bin/sh
# Runs the quality gates one after another, timing each, and fails when any
# gate fails (all of them run regardless). Usage:
#   scripts/gates.sh [gate ...]
# Gates (scripts/gates/<gate>.sh): user, format, shellcheck, windows, wine, deb,
# tidy, asan, tsan, fuzz; all of them by default. "tests" stands for the test command,
# scripts/test.sh.
set -u
cd "$(dirname "$0")/.." || exit 1
gates=${*:-user format shellcheck windows wine deb tidy asan tsan fuzz}

scripts/install-deps.sh

summary=""
failed=""
total_start=$(date +%s)
for gate in $gates; do
    case $gate in
    tests) script=scripts/test.sh ;;
    *) script=scripts/gates/$gate.sh ;;
    esac
    if [ ! -x "$script" ]; then
        echo "Unknown gate: $gate" >&2
        exit 2
    fi
    echo "==== $gate: $script"
    start=$(date +%s)
    if "$script"; then
        result=passed
    else
        result=FAILED
        failed="$failed $gate"
    fi
    seconds=$(($(date +%s) - start))
    line=$(printf '%-8s %-6s %4dm%02ds' "$gate" "$result" $((seconds / 60)) $((seconds % 60)))
    echo "==== $line"
    summary="$summary$line
"
done
seconds=$(($(date +%s) - total_start))

echo "==== Summary"
printf '%s' "$summary"
printf '%-15s %4dm%02ds\n' "total" $((seconds / 60)) $((seconds % 60))
if [ -n "$failed" ]; then
    echo "Failed:$failed"
    exit 1
fi
