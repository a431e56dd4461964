#!/usr/bin/env bash
# The live window's CPU use: all three gauges side by side at scale 2 in an
# X server of its own, the aircraft flying (autopilot and heading mode on,
# the bug behind, the tanks draining), measured from /proc over a span of
# seconds; once with the stand-in sound library beside the modules and
# once without it. Then the same gauges on the example panel's whole
# screen, its pop-up open, in the same run. Prints figures; a benchmark,
# not a test.
#
# Usage: window_cpu.sh GAUGE_HOST_EXE DIST_DIR SOUND_DIR SHARED_WINEPREFIX WORK_DIR [SECONDS]
set -euo pipefail

exe=$1 dist=$2 sound_dir=$3 shared_prefix=$4 work=$5 seconds=${6:-10}
root_examples=$(cd "$(dirname "$0")/../../examples/panel" && pwd)
for tool in Xvfb xdotool wine wineserver; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -f "$sound_dir/GaugeSound.dll" ] || { echo "no stand-in GaugeSound.dll in $sound_dir" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/without_sound" "$work/with_sound"
cp "$sound_dir/GaugeSound.dll" "$work/with_sound/"
prefix=$work/wineprefix
cp -a "$shared_prefix" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win32

xvfb_pid= window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
for n in $(seq 150 199); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
  Xvfb :$n -screen 0 2400x1400x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  if kill -0 "$xvfb_pid" 2>/dev/null; then export DISPLAY=:$n; break; fi
  xvfb_pid=
done
[ -n "$xvfb_pid" ] || { echo "no X server could be started" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure FOLDER LABEL ARGS...: the window started in FOLDER (the modules
# find the sound library in the current folder, or do not).
measure() {
  local folder=$1 label=$2
  shift 2
  cd "$folder"
  wine "$exe" show "$@" --trace trace.txt >window.out 2>&1 &
  window_pid=$!
  sleep 4
  local before draws_before after draws_after hz
  hz=$(getconf CLK_TCK)
  before=$(ticks "$window_pid")
  draws_before=$(grep -c 'draw frame' trace.txt || true)
  sleep "$seconds"
  after=$(ticks "$window_pid")
  draws_after=$(grep -c 'draw frame' trace.txt || true)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v d=$((draws_after - draws_before)) -v l="$label" \
    'BEGIN { printf "%-44s %5.1f %% of one core, %4.1f draws a second\n", l, 100 * t / hz / s, d / s }'
  xdotool windowfocus --sync "$(xdotool search --name 'gauge-host show' | head -1)" key Escape
  wait "$window_pid" || true
  window_pid=
}

flying=(--set 103=1 --set 106=1 --set 107=180)
gauges=("$dist/Aquilo.gau" "$dist/Cisterna_L.gau" "$dist/Cisterna_R.gau" --scale 2)
measure "$work/with_sound" "with sound library, still (--no-aircraft)" "${gauges[@]}" --no-aircraft
measure "$work/with_sound" "with sound library, flying" "${gauges[@]}" "${flying[@]}"
measure "$work/with_sound" "with sound library, flying by night" "${gauges[@]}" "${flying[@]}" --light night
measure "$work/without_sound" "without sound library, still (--no-aircraft)" "${gauges[@]}" --no-aircraft
measure "$work/without_sound" "without sound library, flying" "${gauges[@]}" "${flying[@]}"

# The example panel's screen with its pop-up open from the start: the
# same modules, the autopilot on two windows.
panel=$work/panel
mkdir -p "$panel"
cp "$root_examples/panel.bmp" "$dist/Aquilo.gau" "$dist/Cisterna_L.gau" "$dist/Cisterna_R.gau" "$panel/"
sed 's/^visible=0/visible=1/' "$root_examples/panel.cfg" >"$panel/panel.cfg"
measure "$panel" "example screen 1280x1024, pop-up open, still" "$panel/panel.cfg" --no-aircraft
measure "$panel" "example screen 1280x1024, pop-up open, flying" "$panel/panel.cfg" "${flying[@]}"
# The same at the main panel's own size, where the gauges are drawn at
# scales 1 and 2, as side by side above.
measure "$panel" "example screen 800x450, pop-up open, flying" "$panel/panel.cfg" --screen 800x450 "${flying[@]}"
measure "$panel" "example main panel alone (--window 0), flying" "$panel/panel.cfg" --window 0 "${flying[@]}"
