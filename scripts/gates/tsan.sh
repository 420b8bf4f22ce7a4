#!/bin/sh
# Gate: ThreadSanitizer. Builds everything with clang and -fsanitize=thread
# and runs the tests labelled "threads" (every test that runs code on more
# than one thread). A failing test or any report fails the gate.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
dir="${GATES_PREFIX}tsan"

configure_sanitized "$dir" thread
cmake --build "$dir" -j"$JOBS"

# A gate without tests would pass whatever happens.
if ! ctest --test-dir "$dir" -N -L threads | grep -q "Total Tests: [1-9]"; then
    echo "No test carries the label \"threads\"" >&2
    exit 1
fi

reports=$(new_report_dir "$dir")
export TSAN_OPTIONS="log_path=$reports/tsan:suppressions=$SANITIZER_DIR/tsan.supp:second_deadlock_stack=1"

status=0
ctest --test-dir "$dir" --output-on-failure -j"$JOBS" -L threads -LE benchmark || status=1
end_leftovers "$dir"
check_reports "$reports" || status=1
exit $status
