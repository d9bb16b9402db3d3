#!/bin/sh
# Builds the console and starts it: scripts/start.sh [options for zn]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
"$root/scripts/deps.sh" $BUILD_PACKAGES
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target zn
exec "$root/build/zn" "$@"
