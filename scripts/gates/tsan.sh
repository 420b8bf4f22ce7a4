#!/bin/sh
# Gate: ThreadSanitizer. Builds everything with clang and -fsanitize=thread
# and runs the tests labelled "threads" (every test that runs code on more
# than one thread). A failing test or any report fails the gate.
#
# Then a self-test shows that the gate catches a race in our code where the
# other side is Qt: a copy of the sources whose capture wrapper (Windump) lost
# the lock of its line store is built into <build folder>/selftest, and its
# test, tst_windump, must make ThreadSanitizer report a data race in Windump.
# The lock is found by pattern: every line of
# Common/NetworkDiagnostic/src/windump.cpp that takes a QMutexLocker, a
# std::lock_guard or a std::unique_lock on storeMutex loses it; the self-test
# fails when there is no such line.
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

tsan_options() {
    echo "log_path=$1/tsan:suppressions=$SANITIZER_DIR/tsan.supp:second_deadlock_stack=1"
}

reports=$(new_report_dir "$dir")
status=0
TSAN_OPTIONS=$(tsan_options "$reports") ctest --test-dir "$dir" --output-on-failure -j"$JOBS" -L threads -LE benchmark ||
    status=1
end_leftovers "$dir"
check_reports "$reports" || status=1

# The self-test.
selftest=$(absolute "$dir")/selftest
rm -rf "$selftest"
mkdir -p "$selftest/source"
our_files '*' | tar -cf - -T - | tar -xf - -C "$selftest/source"
store="$selftest/source/Common/NetworkDiagnostic/src/windump.cpp"
lock='\(QMutexLocker\|lock_guard\|unique_lock\)[^;]*storeMutex'
locks=$(grep -c "$lock" "$store" || true)
if [ "$locks" -eq 0 ]; then
    echo "tsan self-test: no lock on storeMutex found in windump.cpp; the self-test needs one" >&2
    exit 1
fi
sed -i "/$lock/s|^\( *\).*\$|\1// The line store's lock, removed by the ThreadSanitizer self-test.|" "$store"
# A locker that lets go and takes the lock again around a wait has nothing left to do.
sed -i 's#^\( *\)lock\.\(unlock\|relock\)();$#\1// (the lock is gone)#' "$store"
(
    cd "$selftest/source"
    configure_sanitized "$selftest/build" thread
)
cmake --build "$selftest/build" --target tst_windump -j"$JOBS" >/dev/null
mkdir -p "$selftest/reports"
TSAN_OPTIONS=$(tsan_options "$selftest/reports") ctest --test-dir "$selftest/build" -R '^tst_windump$' >/dev/null 2>&1 || true
end_leftovers "$selftest/build"
if grep -l "Windump::" "$selftest/reports"/* 2>/dev/null | xargs -r grep -l "WARNING: ThreadSanitizer: data race" >/dev/null; then
    echo "tsan self-test: the line store without its lock ($locks lines) was reported as a data race in Windump"
else
    echo "tsan self-test: FAILED: Windump's line store without its lock ($locks lines) gave no data race report in Windump" >&2
    status=1
fi
exit $status
