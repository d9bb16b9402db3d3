#!/bin/sh
# Builds and runs every test twice: a normal build (build/) and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). Fails on any failure or
# sanitizer report.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
"$root/scripts/deps.sh" $BUILD_PACKAGES $TEST_PACKAGES
jobs=$(nproc 2>/dev/null || echo 4)

echo "== normal build"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_TESTS=ON -DZN_BENCH=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --no-tests=error --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 300

echo "== sanitizer build"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZN_SANITIZE=ON -DZN_TESTS=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --no-tests=error --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 600
echo "== all tests passed in both builds"
