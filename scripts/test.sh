#!/bin/sh
# Builds and runs every test three times: a normal build (build/), a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and one with
# ThreadSanitizer (build-tsan/). Fails on any failure or sanitizer report.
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

echo "== thread sanitizer build"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_TESTS=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$root/build-tsan" -j "$jobs"
# Some kernels randomise the address space more than this ThreadSanitizer can map.
if "$root/build-tsan/test_platform" --gtest_list_tests >/dev/null 2>&1; then
  TSAN_OPTIONS=halt_on_error=1 \
    ctest --no-tests=error --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" --timeout 600
else
  echo "ThreadSanitizer cannot run on this kernel: its tests are skipped"
fi
echo "== all tests passed"
