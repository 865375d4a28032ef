#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $PENNYLOOM_ASAN_BUILD_DIR) and runs the tests there, each
# group on an Xvfb of its own. Arguments go to ctest, e.g. `-R data` or
# `-j 4`.
#
# Any report fails its test: undefined behaviour stops the process, and so
# does an address error. LeakSanitizer runs for the test executables that
# never start Chromium; the others leave Chromium's own allocations behind
# at exit, which are not ours to judge. Qt WebEngine deletes objects through
# a base without a virtual destructor (new_delete_type_mismatch), a known
# false alarm of that library, so that check is off.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PENNYLOOM_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${PENNYLOOM_JOBS:-$(nproc)}"
# Seconds one test may take here: the instrumented tests run several times
# slower than the ordinary build's (900).
test_timeout="${PENNYLOOM_ASAN_TEST_TIMEOUT:-1800}"

# Test executables (ctest names) that don't start Chromium: leaks count.
leak_checked_tests="${PENNYLOOM_LEAK_CHECKED_TESTS:-commands|data|native}"

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
sanitize+=" -fno-omit-frame-pointer"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DPENNYLOOM_TEST_TIMEOUT="$test_timeout" >/dev/null
cmake --build "$build_dir" -j "$jobs"

common_asan="new_delete_type_mismatch=0:detect_odr_violation=0"
common_asan+=":abort_on_error=0:halt_on_error=1:strict_string_checks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-leaks.supp"

cd "$build_dir"
# The tests the arguments choose (ctest keeps only the last -R, so the leak
# split is made here, not by a second -R).
mapfile -t chosen < <(ctest -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p')
leak_checked=() others=()
for name in "${chosen[@]}"; do
  if [[ "$name" =~ ^($leak_checked_tests)$ ]]; then
    leak_checked+=("$name")
  else
    others+=("$name")
  fi
done
as_regex() { local IFS='|'; echo "^($*)\$"; }

status=0
if ((${#leak_checked[@]})); then
  ASAN_OPTIONS="$common_asan:detect_leaks=1" \
    ctest --output-on-failure "$@" \
    -R "$(as_regex "${leak_checked[@]}")" || status=1
fi
if ((${#others[@]})); then
  ASAN_OPTIONS="$common_asan:detect_leaks=0" \
    ctest --output-on-failure "$@" \
    -R "$(as_regex "${others[@]}")" || status=1
fi
exit $status
