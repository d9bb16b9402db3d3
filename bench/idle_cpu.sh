#!/bin/sh
# Idle CPU of the console: the share of one core the program takes over a quiet stretch,
# with its windows on a virtual display (Xvfb, no window manager) and headless.
# Usage: bench/idle_cpu.sh [build/zn] [seconds]   (default build/zn, 20 s)
set -eu
program=${1:-build/zn}
seconds=${2:-20}
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

measure() {  # label, then the program's options
  label=$1
  shift
  rm -rf "$work/zn" "$work/cfg"
  ZN_HOME="$work/zn" XDG_CONFIG_HOME="$work/cfg" SDL_AUDIODRIVER=dummy \
    "$program" "$@" >"$work/log" 2>&1 &
  pid=$!
  sleep 5  # start-up done, the first pictures painted
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  kill -TERM "$pid"
  wait "$pid" || true
  awk -v a="$after" -v b="$before" -v t="$ticks" -v s="$seconds" -v l="$label" \
    'BEGIN { printf "%-22s %.2f %% of one core over %d s\n", l, 100 * (a - b) / t / s, s }'
}

# A display number nobody uses: Xvfb picks it and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
display=:$(cat "$work/display")
DISPLAY=$display measure "with windows (Xvfb)" --fresh
DISPLAY=$display measure "headless" --headless --fresh
