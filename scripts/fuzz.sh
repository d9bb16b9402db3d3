#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs every target
# for a short, bounded time (all at once, one process each) from a copy of its seed
# corpus (and with its dictionary, fuzz/dict/), so the committed corpus is never changed.
# Each target sets its own -max_len, the real size of its input (fuzz::SetMaxLen). Fails
# when any target crashes, trips a sanitizer or a broken invariant, leaks, times out or
# runs out of memory; the input that did it and the target's log are kept in
# build-fuzz/artifacts/.
# Usage: scripts/fuzz.sh [seconds per target, default 20] [target...]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
[ $# -gt 0 ] && shift
jobs=$(nproc 2>/dev/null || echo 4)
build="$root/build-fuzz"
artifacts="$build/artifacts"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZN_FUZZ=ON -DZN_TESTS=OFF -DZN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

targets="$*"
if [ -z "$targets" ]; then
  for src in "$root"/fuzz/*.cpp; do targets="$targets $(basename "$src" .cpp)"; done
fi

# The corpus copies and the targets' data roots (ZN_FUZZ_TMPDIR), in memory where it can
# be; removed at the end even after a crash.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/zn-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/roots"
export ZN_FUZZ_TMPDIR="$work/roots"
mkdir -p "$artifacts"
for name in $targets; do
  [ -x "$build/fuzz/fuzz_$name" ] || { echo "no fuzz target named $name" >&2; exit 1; }
  mkdir -p "$work/$name"
  if [ -d "$root/fuzz/corpus/$name" ]; then cp -R "$root/fuzz/corpus/$name/." "$work/$name/"; fi
  rm -f "$artifacts/$name-"* "$artifacts/$name.log"
  (
    set --
    if [ -f "$root/fuzz/dict/$name.dict" ]; then set -- "-dict=$root/fuzz/dict/$name.dict"; fi
    status=0
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$@" "$work/$name" \
      >"$artifacts/$name.log" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
  ) &
done
wait

failed=""
for name in $targets; do
  status=$(cat "$work/$name.status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$artifacts/$name.log" | tail -n 1)
  if [ "$status" = "0" ]; then
    printf '  %-16s ok, %s runs in %ss\n' "$name" "${runs:-?}" "$seconds"
  else
    printf '  %-16s FAILED\n' "$name"
    tail -n 40 "$artifacts/$name.log" >&2
    failed="$failed $name"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed (inputs and logs in $artifacts/)" >&2
  exit 1
fi
