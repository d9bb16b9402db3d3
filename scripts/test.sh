#!/bin/sh
# Builds and runs every test three times: a normal build (build/), a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and one with
# ThreadSanitizer (build-tsan/). Fails on any failure or sanitizer report.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
"$root/scripts/deps.sh" $BUILD_PACKAGES $TEST_PACKAGES
jobs=$(nproc 2>/dev/null || echo 4)

echo "== generated files"
# The font tables and the message file come from tools/; the committed copies must be what
# the tools make from their sources now. The tools write into a temporary folder, at the
# paths the files have in the tree.
gen=$(mktemp -d)
trap 'rm -rf "$gen"' EXIT
stale=0
compare() {  # folder "command that remakes the files"
  for file in $(cd "$1" && find . -type f | sort); do
    file=${file#./}
    if ! cmp -s "$1/$file" "$root/$file"; then
      echo "$file differs from what its tool makes now; remake it with: $2" >&2
      stale=1
    fi
  done
}
python3 "$root/tools/make_fonts.py" "$gen/fonts"
compare "$gen/fonts" "python3 tools/make_fonts.py"
mkdir -p "$gen/messages/data"
python3 "$root/tools/make_message_file.py" "$root/tools/messages/english.txt" \
  "$gen/messages/data/66666666.000"
compare "$gen/messages" \
  "python3 tools/make_message_file.py tools/messages/english.txt data/66666666.000"
[ "$stale" = 0 ] || exit 1

echo "== normal build"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_TESTS=ON -DZN_BENCH=ON \
  -DZN_WERROR=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --no-tests=error --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 300

echo "== sanitizer build"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZN_SANITIZE=ON -DZN_TESTS=ON \
  -DZN_WERROR=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --no-tests=error --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 600

echo "== thread sanitizer build"
# The test programs are listed when ctest runs, not at build time: some kernels randomise
# the address space more than ThreadSanitizer can map, and there they run only under
# setarch -R (no randomisation, kept by every program it starts).
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_TESTS=ON \
  -DZN_WERROR=ON -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$root/build-tsan" -j "$jobs"
tsan_list="$root/build-tsan/test_platform"
if "$tsan_list" --gtest_list_tests >/dev/null 2>&1; then
  norandom=""
elif setarch "$(uname -m)" -R "$tsan_list" --gtest_list_tests >/dev/null 2>&1; then
  norandom="setarch $(uname -m) -R"
  echo "ThreadSanitizer runs here without address randomisation: $norandom"
else
  echo "ThreadSanitizer cannot run here, neither directly nor under setarch -R:" >&2
  "$tsan_list" --gtest_list_tests 2>&1 | tail -n 5 >&2
  setarch "$(uname -m)" -R "$tsan_list" --gtest_list_tests 2>&1 | tail -n 5 >&2
  exit 1
fi
TSAN_OPTIONS=halt_on_error=1 \
  $norandom ctest --no-tests=error --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" --timeout 600
echo "== fuzzing"
"$root/scripts/fuzz.sh"
echo "== all tests passed"
