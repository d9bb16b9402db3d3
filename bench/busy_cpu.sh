#!/bin/sh
# Busy CPU of the console beside Debian's QLC+, both measured in one run: each plays four
# looks of every channel of one (or two) universes in a loop, 1 s fades and 0.1 s waits,
# and sends Art-Net on loopback. Our program shows its windows on a virtual display (Xvfb)
# with the monitor showing the levels; QLC+ runs headless (offscreen) from a workspace
# written here: one universe of 512 dimmers per universe on its Art-Net plugin bound to
# loopback, a chaser of four full-universe scenes started with the workspace.
# Prints each program's share of one core, its CPU per Art-Net frame and the ratio.
# Usage: bench/busy_cpu.sh [build] [seconds] [universes]   (default build, 20 s, 1)
# Runs itself again in a fresh network namespace (as root: unshare -n) so no other Art-Net
# of the machine is heard or counted.
set -eu
build=${1:-build}
seconds=${2:-20}
universes=${3:-1}

if [ -z "${ZN_BUSY_NAMESPACE:-}" ]; then
  if ! command -v qlcplus >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y qlcplus >/dev/null
  fi
  exec unshare -n env ZN_BUSY_NAMESPACE=1 sh -c 'ip link set lo up && exec sh "$0" "$@"' \
    "$0" "$build" "$seconds" "$universes"
fi

work=$(mktemp -d)
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The QLC+ workspace: one generic 512-channel dimmer fixture per universe, four scenes and
# a chaser of them started with the workspace. Art-Net universes 8 and up, so its frames
# are told apart from ours (0 and up).
write_workspace() {
  python3 - "$universes" >"$work/chase.qxw" <<'EOF'
import sys
universes = int(sys.argv[1])
out = ['<?xml version="1.0" encoding="UTF-8"?>', '<!DOCTYPE Workspace>',
       '<Workspace xmlns="http://www.qlcplus.org/Workspace" CurrentWindow="FunctionManager">',
       ' <Creator><Name>Q Light Controller Plus</Name><Version>4.12.6</Version><Author>zn bench</Author></Creator>',
       ' <Engine Autostart="%d">' % 4, '  <InputOutputMap>']
for u in range(universes):
    out += ['   <Universe Name="Universe %d" ID="%d">' % (u + 1, u),
            '    <Output Plugin="ArtNet" UID="127.0.0.1" Line="0">',
            '     <PluginParameters outputIP="127.255.255.255" outputUni="%d" transmitMode="Full"/>' % (8 + u),
            '    </Output>', '   </Universe>']
out.append('  </InputOutputMap>')
for u in range(universes):
    out += ['  <Fixture><Manufacturer>Generic</Manufacturer><Model>Generic</Model><Mode>Generic</Mode>'
            '<ID>%d</ID><Name>Dimmers %d</Name><Universe>%d</Universe><Address>0</Address>'
            '<Channels>512</Channels></Fixture>' % (u, u + 1, u)]
for k in range(4):
    out.append('  <Function ID="%d" Type="Scene" Name="Look %d">' % (k, k + 1))
    out.append('   <Speed FadeIn="0" FadeOut="0" Duration="0"/>')
    for u in range(universes):
        values = ','.join('%d,%d' % (c, ((u * 512 + c) * 7 + k * 85) % 256) for c in range(512))
        out.append('   <FixtureVal ID="%d">%s</FixtureVal>' % (u, values))
    out.append('  </Function>')
out += ['  <Function ID="4" Type="Chaser" Name="Chase">',
        '   <Speed FadeIn="1000" FadeOut="1000" Duration="1100"/>',
        '   <Direction>Forward</Direction>', '   <RunOrder>Loop</RunOrder>',
        '   <SpeedModes FadeIn="Common" FadeOut="Common" Duration="Common"/>']
for k in range(4):
    out.append('   <Step Number="%d" FadeIn="1000" Hold="100" FadeOut="1000">%d</Step>' % (k, k))
out += ['  </Function>', ' </Engine>', '</Workspace>']
print('\n'.join(out))
EOF
}

# Counts the ArtDmx frames heard per Art-Net universe for a number of seconds; prints
# "universe frames changed" lines (changed: frames whose levels differ from the last).
count_frames() {
  python3 - "$1" <<'EOF'
import socket, struct, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
s.bind(('', 6454))
s.settimeout(0.2)
counts = {}
changed = {}
last = {}
end = time.monotonic() + float(sys.argv[1])
while time.monotonic() < end:
    try:
        data = s.recv(1024)
    except socket.timeout:
        continue
    if len(data) >= 18 and data[:8] == b'Art-Net\0' and struct.unpack('<H', data[8:10])[0] == 0x5000:
        u = struct.unpack('<H', data[14:16])[0]
        counts[u] = counts.get(u, 0) + 1
        if last.get(u) != data[18:]:
            changed[u] = changed.get(u, 0) + 1
        last[u] = data[18:]
for u in sorted(counts):
    print(u, counts[u], changed.get(u, 0))
EOF
}

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids="$pids $!"
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
export ZN_HOME="$work/zn" XDG_CONFIG_HOME="$work/cfg" SDL_AUDIODRIVER=dummy

# Our console: the show prepared by its own code, continued on start.
"$build/bench_busy_show" "$ZN_HOME" "$universes"
"$build/zn" --continue >"$work/zn.log" 2>&1 &
zn=$!
pids="$pids $zn"
# The program asks whether to continue the show: Return on the question's window (the
# narrowest of ours) says Yes.
answered=""
for _ in $(seq 1 100); do
  sleep 0.2
  narrowest=""
  width=100000
  for w in $(xdotool search --name '^WKorvoZel$' 2>/dev/null); do
    wide=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { split($2, g, "x"); print g[1] }')
    if [ -n "$wide" ] && [ "$wide" -lt "$width" ]; then
      width=$wide
      narrowest=$w
    fi
  done
  count=$(xdotool search --name '^WKorvoZel$' 2>/dev/null | wc -l)
  if [ "$count" -ge 2 ] && [ -n "$narrowest" ]; then
    xdotool windowfocus --sync "$narrowest" key Return
    answered=yes
    break
  fi
done
if [ -z "$answered" ]; then
  echo "the console did not ask to continue its show" >&2
  cat "$work/zn.log" >&2
  exit 1
fi

write_workspace
HOME="$work/qlc" QT_QPA_PLATFORM=offscreen qlcplus -o "$work/chase.qxw" -p >"$work/qlc.log" 2>&1 &
qlc=$!
pids="$pids $qlc"

sleep 5  # both started, their chases running
zn_before=$(cpu_ticks "$zn")
qlc_before=$(cpu_ticks "$qlc")
count_frames "$seconds" >"$work/frames"
zn_after=$(cpu_ticks "$zn")
qlc_after=$(cpu_ticks "$qlc")

awk -v t="$ticks" -v s="$seconds" -v u="$universes" \
  -v zb="$zn_before" -v za="$zn_after" -v qb="$qlc_before" -v qa="$qlc_after" '
  { if ($1 < 8) { ours += $2; oursChanged += $3 } else { theirs += $2; theirsChanged += $3 } }
  END {
    zs = (za - zb) / t; qs = (qa - qb) / t
    printf "%d universe(s), %d s\n", u, s
    printf "zn (windows on Xvfb)   %5.2f %% of one core, %5d Art-Net frames (%d changed), %.2f ms CPU per frame\n",
      100 * zs / s, ours, oursChanged, ours ? 1000 * zs / ours : 0
    printf "qlcplus (offscreen)    %5.2f %% of one core, %5d Art-Net frames (%d changed), %.2f ms CPU per frame\n",
      100 * qs / s, theirs, theirsChanged, theirs ? 1000 * qs / theirs : 0
    if (qs > 0) printf "ratio zn / qlcplus     %.2f (target at most 0.5)\n", zs / qs
  }' "$work/frames"
