#!/usr/bin/env bash
# Measures how much CPU quorvel uses while it waits at the menu: starts a
# virtual X server (Debian's xvfb), runs quorvel, dismisses the splash with a
# key (xdotool), waits until the window shows the menu, and reads the
# process's user and system time from /proc over the measuring time.
# Goal: under 1% of one core.
#
# Usage: scripts/bench_idle_cpu.sh [QUORVEL_BINARY [SECONDS]]
#   QUORVEL_BINARY  default: build/shell/quorvel of this checkout
#   SECONDS         measuring time, default 10
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(realpath "${1:-$root/build/shell/quorvel}")"
seconds="${2:-10}"
[ -x "$bin" ] || { echo "no quorvel at $bin (build it first)" >&2; exit 2; }
"$root/scripts/install_packages.sh" xvfb xdotool x11-apps

work="$(mktemp -d)"
xvfb_pid=""
quorvel_pid=""
cleanup() {
  [ -n "$quorvel_pid" ] && kill "$quorvel_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls a command until it succeeds, for at most $1 tenths of a second.
wait_for() {
  local tenths="$1"; shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The splash: the bundled picture when the checkout has one, else a plain
# 320x200 GIF87a of one colour.
if [ -f "$root/assets/vesk.gif" ]; then
  cp "$root/assets/vesk.gif" "$work/vesk.gif"
else
  printf 'GIF87a\x40\x01\xc8\x00\x80\x00\x00\xf0\x8c\x3c\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4c\x01\x00;' \
    > "$work/vesk.gif"
fi

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 200 grep -q . "$work/display" ||
  { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

(cd "$work" && exec "$bin" </dev/null >"$work/quorvel.out" 2>"$work/quorvel.err") &
quorvel_pid=$!

find_window() { window="$(xdotool search --onlyvisible --name '^QUORVEL$' 2>/dev/null | head -n1)"; [ -n "$window" ]; }
wait_for 200 find_window ||
  { echo "no QUORVEL window:" >&2; cat "$work/quorvel.err" >&2; exit 1; }

# The colour "R G B" of window pixel (x, y), read from an xwd capture
# (32-bit pixels, blue first in LSB-first order).
pixel() {
  xwd -id "$window" -silent >"$work/shot.xwd" 2>/dev/null || return 1
  local header ncolours bpl order offset
  read -r header <<<"$(od -An -tu4 --endian=big -N4 "$work/shot.xwd")"
  read -r ncolours <<<"$(od -An -tu4 --endian=big -j76 -N4 "$work/shot.xwd")"
  read -r bpl <<<"$(od -An -tu4 --endian=big -j48 -N4 "$work/shot.xwd")"
  read -r order <<<"$(od -An -tu4 --endian=big -j28 -N4 "$work/shot.xwd")"
  offset=$((header + ncolours * 12 + $2 * bpl + $1 * 4))
  local b g r x
  read -r b g r x <<<"$(od -An -tu1 -j"$offset" -N4 "$work/shot.xwd")"
  if [ "$order" -eq 1 ]; then echo "$g $r $x"; else echo "$r $g $b"; fi
}
# The menu is up when the title bar (screen pixel 160,5) and the status bar
# (160,105) are blue (0,0,170) in the 960x720 window.
menu_up() { [ "$(pixel 481 19)" = "0 0 170" ] && [ "$(pixel 481 379)" = "0 0 170" ]; }

xdotool windowfocus --sync "$window"
xdotool key space
wait_for 200 menu_up ||
  { echo "the menu did not show (window pixel 481,19 is $(pixel 481 19))" >&2; exit 1; }
sleep 1  # let the first frames settle

cpu_ticks() {  # utime + stime of the process, in clock ticks
  local stat
  stat="$(cat "/proc/$quorvel_pid/stat")"
  stat="${stat##*) }"  # fields after the command name
  awk '{print $12 + $13}' <<<"$stat"
}
hz="$(getconf CLK_TCK)"
before="$(cpu_ticks)"
start="$(date +%s.%N)"
sleep "$seconds"
after="$(cpu_ticks)"
end="$(date +%s.%N)"
kill -0 "$quorvel_pid" 2>/dev/null || { echo "quorvel ended while measured" >&2; exit 1; }

awk -v t="$((after - before))" -v hz="$hz" -v s="$start" -v e="$end" 'BEGIN {
  wall = e - s
  printf "quorvel waiting at the menu: %.2f%% of one core (%.2f s CPU in %.1f s; goal under 1%%)\n",
    100 * t / hz / wall, t / hz, wall
}'
