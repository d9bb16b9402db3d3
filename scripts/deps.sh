#!/bin/sh
# Makes sure the Debian packages the build needs are present: installs them when run as
# root, otherwise prints the one apt-get line to run and fails.
# Usage: scripts/deps.sh package...
missing=""
for pkg in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = "0" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends $missing >/dev/null && exit 0
  echo "apt-get could not install:$missing" >&2
  exit 1
fi
echo "Missing packages. Run:" >&2
echo "  sudo apt-get install -y$missing" >&2
exit 1
