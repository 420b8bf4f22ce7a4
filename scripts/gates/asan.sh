#!/bin/sh
# Gate: AddressSanitizer + UndefinedBehaviorSanitizer. Builds everything with
# clang and -fsanitize=address,undefined (programs the tests start included)
# and runs the whole test suite. A failing test or any sanitizer report, from a
# test or from a program it started, fails the gate.
set -eu
# shellcheck source=scripts/gates/lib.sh
. "$(dirname "$0")/lib.sh"
dir="${GATES_PREFIX}asan"

configure_sanitized "$dir" address,undefined
cmake --build "$dir" -j"$JOBS"

reports=$(new_report_dir "$dir")
# Reports go to files, so that those of child processes are not lost in a
# test's captured output; check_reports prints them. Whole allocation stacks
# (slower) let the leak suppressions name Qt's own functions precisely: Qt has
# no frame pointers, so the fast unwinder stops at its first frame.
export ASAN_OPTIONS="log_path=$reports/sanitizer:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$SANITIZER_DIR/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/sanitizer:print_stacktrace=1:halt_on_error=1"

status=0
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$JOBS" || status=1
end_leftovers "$dir"
check_reports "$reports" || status=1
exit $status
