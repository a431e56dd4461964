#!/usr/bin/env bash
# The live window in a real X server: the pointer moved, pressed and held
# by xdotool, the screen read back with ImageMagick and compared with what
# `render` draws for the same tokens, and the window's own --trace read
# for what it did. Every check can fail; a missing tool is a failure.
#
# Usage: show_window_test.sh GAUGE_HOST_EXE DIST_DIR SHARED_WINEPREFIX WORK_DIR FIXTURE_DIR
set -uo pipefail

exe=$1 dist=$2 shared_prefix=$3 work=$4 fixtures=$5
root_dir=$(cd "$(dirname "$0")/../../.." && pwd)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

for tool in Xvfb xdotool import convert compare wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (packages xvfb, xdotool, imagemagick, wine)" >&2
    exit 1
  fi
done
for file in "$exe" "$dist/Aquilo.gau" "$dist/Cisterna_L.gau" "$dist/Cisterna_R.gau" "$fixtures/fixture_moves_area.gau"; do
  [ -f "$file" ] || { echo "FAIL: $file is missing; build first" >&2; exit 1; }
done
[ -f "$shared_prefix/system.reg" ] || { echo "FAIL: no Wine prefix at $shared_prefix" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

# A prefix and Wine server of the test's own: Wine's desktop process takes
# the display of whoever starts it, and the shared server's may have none.
prefix=$work/wineprefix
cp -a "$shared_prefix" "$prefix"
rm -f "$prefix"/.update-timestamp.lock
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win32

xvfb_pid=
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

# An X server on the first free display from :90.
for n in $(seq 90 140); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
  Xvfb :$n -screen 0 2048x1280x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -e /tmp/.X11-unix/X$n ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && DISPLAY=:$n xdotool getmouselocation >/dev/null 2>&1; then
    export DISPLAY=:$n
    break
  fi
  kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
done
[ -n "$xvfb_pid" ] || { echo "FAIL: no X server could be started on :90 to :140" >&2; exit 1; }
echo "X server on $DISPLAY"

background='#303030'  # what the window shows where a gauge draws nothing

# ---- helpers ----------------------------------------------------------------

trace=
# The number of trace lines so far: later waits look only past it.
mark() { wc -l <"$trace"; }
# wait_for SINCE REGEX [SECONDS]: prints the first line after SINCE that
# matches, or fails.
wait_for() {
  local since=$1 regex=$2 limit=${3:-10} line
  local deadline=$((SECONDS + limit))
  while :; do
    line=$(tail -n +"$((since + 1))" "$trace" | grep -m1 -E "$regex")
    [ -n "$line" ] && { echo "$line"; return 0; }
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.05
  done
}
lines_since() { tail -n +"$(($1 + 1))" "$trace"; }

# start_window TRACE ARGS...: the window in the background; waits for it
# to place its first gauge.
start_window() {
  trace=$1
  shift
  : >"$trace"
  wine "$exe" show "$@" --trace "$trace" >window.out 2>&1 &
  window_pid=$!
  local placed
  if ! placed=$(wait_for 0 '^[0-9]+ gauge 1 .* screen ' 30); then
    fail "the window did not open: $(cat window.out)"
    return 1
  fi
  wait_for 0 ' draw frame [1-9]' 10 >/dev/null || fail "no frame drawn"
  gauge_x=$(sed -E 's/.* screen ([0-9-]+),([0-9-]+) scale ([0-9.]+) size ([0-9]+)x([0-9]+).*/\1/' <<<"$placed")
  gauge_y=$(sed -E 's/.* screen ([0-9-]+),([0-9-]+) scale.*/\2/' <<<"$placed")
  gauge_scale=$(sed -E 's/.* scale ([0-9.]+) .*/\1/' <<<"$placed")
  gauge_size=$(sed -E 's/.* size ([0-9]+x[0-9]+).*/\1/' <<<"$placed")
}

# shown_window: the id of the newest window on the screen.
shown_window() { xdotool search --onlyvisible --name 'gauge-host show' | tail -1; }

# press_key KEY: to the window, which takes the keyboard as a click would
# give it.
press_key() {
  # A window just opened may not be viewable yet, and one just closed may
  # still be listed: the newest viewable one, focused once it can be.
  local id tries
  for tries in $(seq 20); do
    id=$(xdotool search --onlyvisible --name 'gauge-host show' 2>/dev/null | tail -1)
    [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null && break
    id=
    sleep 0.1
  done
  [ -n "$id" ] || { fail "no window to press $1 in"; return; }
  xdotool key "$1"
}

# close_window: Esc, then the process must end by itself, status 0.
close_window() {
  local since
  since=$(mark)
  press_key Escape
  local deadline=$((SECONDS + 15))
  while kill -0 "$window_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  if kill -0 "$window_pid" 2>/dev/null; then
    fail "the window did not close on Esc"
    kill "$window_pid"
  fi
  wait "$window_pid"
  local status=$?
  window_pid=
  [ $status -eq 0 ] || fail "the window ended with status $status: $(cat window.out)"
  wait_for "$since" 'window closed' 1 >/dev/null || fail "no 'window closed' in the trace"
  # Gone from the screen too before the next window opens.
  local left
  for left in $(seq 30); do
    xdotool search --onlyvisible --name 'gauge-host show' >/dev/null 2>&1 || break
    sleep 0.1
  done
  wait_for "$since" 'unload gauge 1' 1 >/dev/null || fail "the gauge was not unloaded"
}

# at_gauge X Y: the screen point over gauge pixel X, Y.
at_gauge() {
  echo "$((gauge_x + $1 * gauge_scale + gauge_scale / 2)) $((gauge_y + $2 * gauge_scale + gauge_scale / 2))"
}
move_to_gauge() { xdotool mousemove --sync $(at_gauge "$1" "$2"); }
move_away() { xdotool mousemove --sync 1270 1010; }

# screenshot FILE: the gauge's box on the screen, once no tooltip stands
# over it.
screenshot() {
  local deadline=$((SECONDS + 3))
  while grep -E ' tooltip ' "$trace" | tail -1 | grep -qv 'tooltip hidden' && [ $SECONDS -lt $deadline ]; do
    sleep 0.05
  done
  import -window root -crop "${gauge_size}+${gauge_x}+${gauge_y}" +repage "$1"
}

# reference FILE MODULE ARGS...: what `render` draws, on the window's
# background.
reference() {
  local out=$1 module=$2
  shift 2
  wine "$exe" render "$module" --scale "$gauge_scale" "$@" -o ref_raw.png >/dev/null 2>render.err ||
    fail "render $*: $(cat render.err)"
  convert ref_raw.png -background "$background" -flatten "$out"
}

# pixels_differing A B: how many pixels differ by more than rounding.
pixels_differing() {
  compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | sed -E 's/[^0-9].*//'
}

expect_same_picture() {
  local what=$1 shot=$2 ref=$3 n
  n=$(pixels_differing "$shot" "$ref")
  if [ "$n" = 0 ]; then pass "$what"; else fail "$what: $n pixels differ from render (see $work/$shot, $ref)"; fi
}

# Waits for a frame drawn after since (a mark taken before what should
# change the picture), and a little more, so that the screen has it.
wait_drawn() {
  wait_for "$1" ' draw frame' 5 >/dev/null || fail "no frame drawn after line $1"
  sleep 0.3
}

pixel_at() {  # FILE X Y: "R,G,B"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

repeats_due() {  # HELD_MS: repeats due by the documented rate
  local t=$1
  if [ "$t" -lt 250 ]; then echo 0; else echo $((1 + (t - 250) / 55)); fi
}

# ---- the autopilot panel -------------------------------------------------------

aquilo=$dist/Aquilo.gau
if start_window trace_aquilo.txt "$aquilo" --scale 2 --record session.txt; then
  [ "$gauge_scale" = 2 ] || fail "gauge scale $gauge_scale, asked for 2"

  # Each area's cursor, as the trace names it: record, centre, cursor.
  while read -r record x y cursor; do
    since=$(mark)
    move_to_gauge "$x" "$y"
    if wait_for "$since" "cursor $cursor gauge 1 record $record\$" 5 >/dev/null; then
      pass "record $record shows the $cursor cursor"
    else
      fail "record $record at $x,$y: wanted cursor $cursor; trace: $(lines_since "$since" | grep cursor)"
    fi
  done <<'AREAS'
3 42 155 up-arrow
4 17 155 down-arrow
5 74 116 hand
6 130 155 up-arrow
7 104 154 down-arrow
8 75 157 hand
9 32 108 hand
10 116 109 hand
AREAS
  since=$(mark)
  move_to_gauge 30 40
  wait_for "$since" 'cursor normal gauge 1 no area$' 5 >/dev/null ||
    fail "no area at 30,40: wanted the normal cursor"

  # The tooltip after a short rest, not at once.
  since=$(mark)
  move_away
  move_to_gauge 30 41
  entered=$(wait_for "$since" 'cursor normal gauge 1' 5 | cut -d' ' -f1)
  if shown=$(wait_for "$since" 'tooltip "Old italian Autopilot" gauge 1' 5); then
    delay=$(($(cut -d' ' -f1 <<<"$shown") - ${entered:-0}))
    if [ "$delay" -ge 300 ]; then pass "tooltip after $delay ms"; else fail "tooltip after only $delay ms"; fi
  else
    fail "no tooltip: $(lines_since "$since")"
  fi

  since=$(mark)
  move_away
  wait_for "$since" 'tooltip hidden' 5 >/dev/null || fail "the tooltip stayed when the pointer left"
  screenshot before.png
  reference ref_off.png "$aquilo"
  expect_same_picture "the window draws what render draws" before.png ref_off.png

  # A click on APR and on the centre button: one event each, and the lamps
  # light through the aircraft.
  before_clicks=$(mark)
  for click in "8 75 157 65724" "5 74 116 65580"; do
    read -r record x y event <<<"$click"
    since=$(mark)
    move_to_gauge "$x" "$y"
    xdotool click 1
    wait_for "$since" "release left gauge 1" 5 >/dev/null || fail "no release traced for record $record"
    n=$(lines_since "$since" | grep -c " event ")
    m=$(lines_since "$since" | grep -c " event $event ")
    if [ "$n" = 1 ] && [ "$m" = 1 ]; then pass "a click on record $record raises $event once"
    else fail "a click on record $record: $m of event $event, $n events in all"; fi
  done
  move_away
  wait_drawn "$before_clicks"
  screenshot lamps.png
  reference ref_lamps.png "$aquilo" --set 103=1 --set 112=1
  [ "$(pixels_differing ref_off.png ref_lamps.png)" -gt 100 ] || fail "render shows no lamp lit"
  expect_same_picture "APR and centre lamps lit in the next picture" lamps.png ref_lamps.png

  # A right click raises nothing.
  since=$(mark)
  move_to_gauge 75 157
  xdotool click 3
  wait_for "$since" 'release right gauge 1' 5 >/dev/null || fail "no right release traced"
  if lines_since "$since" | grep -q ' event '; then fail "a right click raised: $(lines_since "$since" | grep ' event ')"
  else pass "a right click raises nothing"; fi

  # Holding HDG SEL up for about a second: 65879 at the press, then at the
  # repeat rate.
  since=$(mark)
  move_to_gauge 42 155
  xdotool mousedown 1
  sleep 1
  xdotool mouseup 1
  if released=$(wait_for "$since" 'release left gauge 1 .* held [0-9]+ ms repeats [0-9]+' 5); then
    held=$(sed -E 's/.* held ([0-9]+) ms.*/\1/' <<<"$released")
    repeats=$(sed -E 's/.* repeats ([0-9]+).*/\1/' <<<"$released")
    events=$(lines_since "$since" | grep -c ' event 65879 ')
    others=$(lines_since "$since" | grep ' event ' | grep -vc ' event 65879 ')
    [ "$events" -eq $((repeats + 1)) ] && [ "$others" -eq 0 ] ||
      fail "held $held ms with $repeats repeats: $events of 65879, $others other events"
    [ "$repeats" -eq "$(repeats_due "$held")" ] ||
      fail "held $held ms: $repeats repeats, the rate gives $(repeats_due "$held")"
    [ "$held" -ge 700 ] && [ "$repeats" -ge 5 ] || fail "held only $held ms, $repeats repeats"
    times=$(lines_since "$since" | grep ' event 65879 ' | cut -d' ' -f1)
    first=$(head -1 <<<"$times")
    second=$(sed -n 2p <<<"$times")
    last=$(tail -1 <<<"$times")
    if [ -n "$second" ] && [ "$events" -gt 2 ]; then
      pass "held $held ms: $events events, first repeat after $((second - first)) ms, then every $(((last - second) / (events - 2))) ms on average"
      [ $((second - first)) -ge 240 ] || fail "the first repeat came after $((second - first)) ms"
    fi
    move_away
    wait_drawn "$since"
    screenshot held.png
    reference ref_held.png "$aquilo" --set 103=1 --set 112=1 --set 107=$((repeats + 1))
    expect_same_picture "the heading-select readout shows $((repeats + 1)) after the hold" held.png ref_held.png
  else
    fail "no release after the hold: $(lines_since "$since" | tail -5)"
  fi

  # The overlay outlines the areas: record 3's corner turns magenta.
  corner=$(pixel_at held.png $((34 * gauge_scale)) $((138 * gauge_scale)))
  [ "$corner" != "255,0,255" ] || fail "magenta at record 3's corner before the overlay"
  since=$(mark)
  press_key o
  wait_for "$since" 'overlay on' 5 >/dev/null || fail "the O key did not turn the overlay on"
  sleep 0.3
  screenshot overlay.png
  corner=$(pixel_at overlay.png $((34 * gauge_scale)) $((138 * gauge_scale)))
  if [ "$corner" = "255,0,255" ]; then pass "the overlay outlines record 3"
  else fail "record 3's corner under the overlay is $corner, not 255,0,255"; fi
  press_key o

  # The screenshot key saves what the window shows.
  since=$(mark)
  press_key s
  if saved=$(wait_for "$since" ' saved show-[0-9]+\.png$' 5); then
    file=${saved##* }
    screenshot shown.png
    convert "$file" -crop "${gauge_size}+0+0" +repage saved_gauge.png
    expect_same_picture "the screenshot key saves what the window shows" saved_gauge.png shown.png
    title=$(xdotool getwindowname "$(shown_window)")
    if [[ $title == *"saved $file" ]]; then pass "the title says: $title"
    else fail "the title does not say saved $file: $title"; fi
  else
    fail "the S key saved no screenshot: $(lines_since "$since")"
  fi

  # A smaller window: the gauges scale down with it.
  since=$(mark)
  xdotool windowsize "$(shown_window)" 500 250
  if placed=$(wait_for "$since" 'gauge 1 Aquilo screen .* scale 1?\.[0-9]+ size ' 5); then
    h=$(sed -E 's/.* size [0-9]+x([0-9]+).*/\1/' <<<"$placed")
    if [ "$h" -le 250 ]; then pass "resized, the gauge is drawn ${placed##* size }"
    else fail "resized to 250 high, the gauge is $h high"; fi
    wait_for "$since" ' draw frame' 5 >/dev/null || fail "nothing drawn after the resize"
  else
    fail "no new placement after the resize: $(lines_since "$since" | grep 'gauge 1')"
  fi

  # Lower than the token panel's rows: a scroll bar over them, and the
  # wheel over the panel scrolls them until the last row shows.
  since=$(mark)
  xdotool windowsize "$(shown_window)" 600 300
  if scroll=$(wait_for "$since" ' token-scroll range [0-9]+ page [0-9]+ at 0$' 5); then
    range=$(sed -E 's/.* range ([0-9]+) page.*/\1/' <<<"$scroll")
    page=$(sed -E 's/.* page ([0-9]+) at.*/\1/' <<<"$scroll")
    if [ "$page" -le 300 ] && [ "$range" -gt "$page" ]; then
      pass "the token panel scrolls $range pixels of rows in $page"
    else
      fail "the token panel's scroll bar: $scroll"
    fi
    row_bottom() {  # row_bottom TOKEN SINCE: the screen y below the row's edit box
      sed -E 's/.* edit screen [0-9-]+,([0-9-]+) size [0-9]+x([0-9]+) .*/\1 \2/' \
        <<<"$(lines_since "$2" | grep " token-row $1 edit " | tail -1)" | awk '{ print $1 + $2 }'
    }
    bottom=$(row_bottom 112 "$since")
    [ "${bottom:-0}" -gt $((gauge_y + page)) ] || fail "row 112 already shows ($bottom) in $page pixels"
    wheel_since=$(mark)
    xdotool mousemove --sync $((gauge_x + 450)) $((gauge_y + 100))
    for _ in 1 2 3 4; do xdotool click 5; sleep 0.1; done
    if wait_for "$wheel_since" ' token-scroll range .* at [1-9][0-9]*$' 5 >/dev/null; then
      sleep 0.3
      bottom=$(row_bottom 112 "$wheel_since")
      if [ -n "$bottom" ] && [ "$bottom" -le $((gauge_y + page)) ]; then
        pass "the wheel over the token panel scrolls row 112 into view"
      else
        fail "after the wheel row 112 ends at $bottom, below $((gauge_y + page))"
      fi
    else
      fail "the wheel over the token panel did not scroll: $(lines_since "$wheel_since" | head -3)"
    fi
  else
    fail "no scroll bar for the token panel at 600 x 300: $(lines_since "$since" | grep token-scroll)"
  fi

  close_window

  # The recording replays under run to the same events and texts.
  if [ -s session.txt ]; then
    wine "$exe" run "$aquilo" session.txt >replay.txt 2>replay.err || fail "run session.txt: $(cat replay.err)"
    grep -oE ' event [0-9]+ ' trace_aquilo.txt | tr -s ' ' >events_live.txt
    grep -oE ' event [0-9]+ ' replay.txt | tr -s ' ' >events_replay.txt
    if [ -s events_live.txt ] && cmp -s events_live.txt events_replay.txt; then
      pass "the recording replays to the same $(wc -l <events_live.txt) events"
    else
      fail "events live and replayed differ: $(diff events_live.txt events_replay.txt | head -5)"
    fi
    sed -nE 's/.* text gauge 1 (element #[0-9]+ ".*")$/\1/p' trace_aquilo.txt >texts_live.txt
    tr -d '\r' <replay.txt | sed -nE 's/^[0-9]+: (element #[0-9]+ text ".*")$/\1/p' | sed 's/ text / /' >texts_replay.txt
    if [ -s texts_live.txt ] && cmp -s texts_live.txt texts_replay.txt; then
      pass "the recording replays to the same texts: $(tr '\n' ' ' <texts_live.txt)"
    else
      fail "texts live and replayed differ: $(diff texts_live.txt texts_replay.txt | head -5)"
    fi
  else
    fail "--record wrote no session.txt"
  fi
fi

# ---- the fuel dial: the token panel and live reload ------------------------------

# A file named in Cyrillic: the title names it as it is.
tank=бак.gau
cp "$dist/Cisterna_L.gau" "$tank"
if start_window trace_tank.txt "$tank" --no-aircraft; then
  title=$(xdotool getwindowname "$(shown_window)")
  if [[ $title == *"$tank"* ]]; then pass "the title names the file as it is: $title"
  else fail "the title does not name $tank: $title"; fi
  row=$(wait_for 0 'token-row 304 edit screen ' 5) || fail "no token row for 304"
  ex=$(sed -E 's/.* edit screen ([0-9-]+),([0-9-]+) .*/\1/' <<<"$row")
  ey=$(sed -E 's/.* edit screen ([0-9-]+),([0-9-]+) .*/\2/' <<<"$row")
  since=$(mark)
  xdotool mousemove --sync $((ex + 10)) $((ey + 8)) click 1
  sleep 0.2
  xdotool key End shift+Home
  xdotool type 155
  xdotool key Return
  wait_for "$since" 'token 304 = 155 \(edit\)' 5 >/dev/null || fail "the edit box did not set 304: $(lines_since "$since")"
  # The gauge keys act with the edit box still holding the focus.
  keys_since=$(mark)
  press_key p
  if wait_for "$keys_since" ' pause on$' 5 >/dev/null; then pass "P pauses with the focus in an edit box"
  else fail "P did nothing with the focus in an edit box: $(lines_since "$keys_since")"; fi
  press_key p
  wait_for "$keys_since" ' pause off$' 5 >/dev/null || fail "the second P did not go on"
  move_away
  wait_drawn "$since"
  screenshot tank_155.png
  reference ref_tank_0.png "$tank"
  reference ref_tank_155.png "$tank" --set 304=155
  [ "$(pixels_differing ref_tank_0.png ref_tank_155.png)" -gt 100 ] || fail "render's needle does not move"
  expect_same_picture "the fuel needle stands at 155 as set in the token panel" tank_155.png ref_tank_155.png

  # A rebuilt module, written over the shown file: reloaded, tokens kept.
  for rebuilt in Cisterna_R Cisterna_L; do
    since=$(mark)
    cp "$dist/$rebuilt.gau" "$tank"
    if wait_for "$since" "load gauge 1 $rebuilt from a private copy of " 10 >/dev/null; then
      wait_drawn "$since"
      screenshot "reloaded_$rebuilt.png"
      reference "ref_$rebuilt.png" "$dist/$rebuilt.gau" --set 304=155
      expect_same_picture "reloaded as $rebuilt, with token 304 at 155" "reloaded_$rebuilt.png" "ref_$rebuilt.png"
    else
      fail "no reload of $rebuilt: $(lines_since "$since" | grep -E 'reload|load' )"
    fi
  done
  # Files are named as the user named them, a private copy too.
  if grep -q 'gauge-host-[0-9]' "$trace"; then
    fail "the trace names a private copy by its place: $(grep -m1 'gauge-host-[0-9]' "$trace")"
  else
    pass "the trace names the private copies by the file they copy"
  fi
  kill -0 "$window_pid" 2>/dev/null || fail "the window died on reload"
  close_window
fi

# ---- the token panel sets only what the user typed ------------------------------------
# The heading turns on its own; an edit box clicked into and left without
# typing sets nothing, however long it held the focus.

if start_window trace_turning.txt "$aquilo" --set 103=1 --set 106=1 --set 107=180 --model turn-rate=30; then
  edit_at() {  # edit_at TOKEN: the screen point inside the token's edit box
    local row
    row=$(wait_for 0 "token-row $1 edit screen " 5) || { fail "no token row for $1"; return; }
    sed -E 's/.* edit screen ([0-9-]+),([0-9-]+) .*/\1 \2/' <<<"$row" | awk '{ print $1 + 10, $2 + 8 }'
  }
  since=$(mark)
  xdotool mousemove --sync $(edit_at 81) click 1
  sleep 1
  xdotool mousemove --sync $(edit_at 107) click 1
  sleep 0.5
  xdotool mousemove --sync $(edit_at 109) click 1
  sleep 0.5
  if lines_since "$since" | grep -qE ' token [0-9]+ = .* \(edit\)'; then
    fail "a token set that nobody typed: $(lines_since "$since" | grep -E ' \(edit\)' | head -3)"
  else
    pass "edit boxes clicked into and left set nothing"
  fi
  wait_for 0 ' token 81 = ' 1 >/dev/null && fail "the heading was set, not flown: $(grep ' token 81 = ' "$trace")"
  close_window
fi

# ---- a panel: one module on two lines, and the S key as panel render ----------------

mkdir -p twice
printf '[Window00]\ngauge00=Aquilo!Aquilo, 0, 0\ngauge01=Aquilo!Aquilo, 200, 0\n' >twice/panel.cfg
if start_window trace_twice.txt twice/panel.cfg --window 0 --gauges "$dist" --no-aircraft; then
  second=$(wait_for 0 '^[0-9]+ gauge 2 .* screen ' 5)
  second_x=$(sed -E 's/.* screen ([0-9-]+),.*/\1/' <<<"$second")
  for target in "1 $(at_gauge 75 157)" "2 $((second_x + 75 * gauge_scale)) $((gauge_y + 157 * gauge_scale))"; do
    read -r line x y <<<"$target"
    since=$(mark)
    xdotool mousemove --sync "$x" "$y" click 1
    wait_for "$since" "release left gauge $line" 5 >/dev/null || fail "no release traced on line $line"
    sleep 0.2
    n=$(lines_since "$since" | grep -c ' event ')
    if [ "$n" = 1 ]; then pass "a click on APR of line $line raises one event"
    else fail "a click on APR of line $line raised $n events: $(lines_since "$since" | grep ' event ')"; fi
  done
  close_window
fi

example=$root_dir/examples/panel/panel.cfg
sets=(--set 107=90 --set 109=12300 --set 103=1 --set 304=155 --set 303=40)
for scale in 1 2; do
  if start_window "trace_example_$scale.txt" "$example" --window 0 --gauges "$dist" --scale "$scale" --no-aircraft "${sets[@]}"; then
    [ "$gauge_scale" = "$scale" ] || fail "the example panel shown at scale $gauge_scale, asked for $scale"
    since=$(mark)
    press_key s
    if saved=$(wait_for "$since" ' saved show-[0-9]+\.png$' 5); then
      file=${saved##* }
      wine "$exe" panel render "$example" --gauges "$dist" --window 0 --scale "$scale" "${sets[@]}" \
        -o "panel_$scale.png" >/dev/null 2>render.err || fail "panel render: $(cat render.err)"
      n=$(compare -metric AE "$file" "panel_$scale.png" null: 2>&1 | sed -E 's/[^0-9].*//')
      if [ "$n" = 0 ]; then pass "the S key saves what panel render writes at scale $scale"
      else fail "the S key's picture at scale $scale: $n pixels differ from panel render ($work/$file)"; fi
    else
      fail "the S key saved no screenshot of the example panel"
    fi
    if [ "$scale" = 1 ]; then
      # The L key: by night as panel render --light night draws it, then
      # by day again.
      since=$(mark)
      press_key l
      if wait_for "$since" ' light night$' 5 >/dev/null; then
        wait_drawn "$since"
        press_key s
        saved=$(wait_for "$since" ' saved show-[0-9]+\.png$' 5) || fail "no screenshot by night"
        wine "$exe" panel render "$example" --gauges "$dist" --window 0 --light night "${sets[@]}" \
          -o night.png >/dev/null 2>render.err || fail "panel render --light night: $(cat render.err)"
        n=$(compare -metric AE "${saved##* }" night.png null: 2>&1 | sed -E 's/[^0-9].*//')
        [ "$n" = 0 ] && pass "the L key shows the panel by night" ||
          fail "by night the window's picture differs from panel render --light night in $n pixels"
        n=$(compare -metric AE "$file" night.png null: 2>&1 | sed -E 's/[^0-9].*//')
        [ "${n:-0}" -gt 1000 ] || fail "night and day differ in only $n pixels"
      else
        fail "the L key did not switch to night: $(lines_since "$since")"
      fi
      since=$(mark)
      press_key l
      wait_for "$since" ' light day$' 5 >/dev/null && pass "the L key switches back to day" ||
        fail "the second L did not switch back to day"
    fi
    close_window
  fi
done

# ---- the whole screen: windows opened and closed as in the simulator -------------------

# The example panel on a 640 x 512 screen: its pop-up (Window01) stands
# at 465, 0, 175 x 305, over the right fuel dial's left edge (352..471,
# 182..352): screen point 468, 250 is the pop-up's while it is open and
# the dial's once it is closed again.
screen_sets=(--set 107=90 --set 109=12300)
if start_window trace_screen.txt "$example" --gauges "$dist" --screen 640x512 --no-aircraft "${screen_sets[@]}"; then
  name=$(xdotool getwindowname "$(shown_window)")
  [ "$name" = "panel - gauge-host show" ] && pass "the screen's window is named after the panel's folder" ||
    fail "the screen's window is named '$name'"
  popup=$(grep -m1 -E '^[0-9]+ gauge 5 Aquilo screen ' "$trace")
  popup_x=$(sed -E 's/.* screen ([0-9-]+),([0-9-]+) .*/\1/' <<<"$popup")
  popup_y=$(sed -E 's/.* screen ([0-9-]+),([0-9-]+) .*/\2/' <<<"$popup")
  click_screen() {  # X Y on the 640 x 512 screen: the press it traced
    local since
    since=$(mark)
    xdotool mousemove --sync $((popup_x - 465 + $1)) $((popup_y + $2)) click 1
    wait_for "$since" ' press left ' 5
  }
  # expect_click_goes_to GAUGE WHAT: a click at 468, 250 traces a press on
  # that gauge line.
  expect_click_goes_to() {
    local press
    press=$(click_screen 468 250)
    [[ $press == *"press left gauge $1 "* ]] && pass "$2" || fail "$2: the click went elsewhere: $press"
  }
  # expect_s_key_saves REFERENCE WHAT: the S key's picture is REFERENCE,
  # made by the commands after it, pixel for pixel.
  expect_s_key_saves() {
    local ref=$1 what=$2 since saved n
    since=$(mark)
    press_key s
    saved=$(wait_for "$since" ' saved show-[0-9]+\.png$' 5) || { fail "$what: no screenshot saved"; return; }
    shift 2
    "$@" >/dev/null 2>render.err || fail "$what: $*: $(cat render.err)"
    n=$(compare -metric AE "${saved##* }" "$ref" null: 2>&1 | sed -E 's/[^0-9].*//')
    [ "$n" = 0 ] && pass "$what" || fail "$what: $n pixels differ ($work/${saved##* }, $ref)"
  }
  expect_click_goes_to 3 "closed at start, the pop-up leaves the click to the main panel"
  since=$(mark)
  press_key shift+2
  if wait_for "$since" 'window Window01 open' 5 >/dev/null; then
    wait_drawn "$since"
    expect_click_goes_to 5 "Shift+2 opens the pop-up, which takes the click where it lies"
    printf 'set 107 90\nset 109 12300\nwindow Autopilot open\nrender screen_open.png\n' >open.txt
    expect_s_key_saves screen_open.png "the S key saves the screen with its pop-up as panel run's render draws it" \
      wine "$exe" panel run "$example" open.txt --gauges "$dist" --screen 640x512
    since=$(mark)
    press_key shift+2
    wait_for "$since" 'window Window01 closed' 5 >/dev/null || fail "the second Shift+2 did not close the pop-up"
    wait_drawn "$since"
    expect_click_goes_to 3 "closed again, the pop-up leaves the click to the main panel"
    expect_s_key_saves screen_closed.png "the S key saves what panel render --screen writes" \
      wine "$exe" panel render "$example" --gauges "$dist" --screen 640x512 "${screen_sets[@]}" -o screen_closed.png
  else
    fail "Shift+2 did not open the pop-up: $(lines_since "$since")"
  fi
  close_window
fi

# ---- a module that breaks a rule on a click --------------------------------------------

# The window ends with the message and status 1, as every command does; the
# recording holds the steps before the failure; no private copy is left.
temp_root=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp_unix=$(winepath -u "$temp_root" 2>/dev/null)
copies_before=$(ls -d "$temp_unix"/gauge-host-* 2>/dev/null | wc -l)
if start_window trace_breaks.txt "$fixtures/fixture_moves_area.gau" --scale 2 --record breaks.txt; then
  xdotool mousemove --sync $(at_gauge 40 30) click 1
  sleep 0.3
  xdotool mousemove --sync $(at_gauge 5 5) click 1
  deadline=$((SECONDS + 10))
  while kill -0 "$window_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  if kill -0 "$window_pid" 2>/dev/null; then
    fail "the window went on after the module broke a rule"
    kill "$window_pid"
  fi
  wait "$window_pid"
  status=$?
  window_pid=
  if [ "$status" = 1 ] && [ "$(wc -l <window.out)" = 1 ] && grep -q 'mouse function of mouse record #3 changed' window.out; then
    pass "a record changed on a click ends the window: $(cat window.out)"
  else
    fail "a record changed on a click: status $status, said: $(cat window.out)"
  fi
  if grep -qE '^(click|hold) 40 30' breaks.txt 2>/dev/null; then
    # The steps before the failure, which itself is no complete step.
    if wine "$exe" run "$fixtures/fixture_moves_area.gau" breaks.txt >replay.txt 2>replay.err; then
      pass "the recording replays up to the failure"
    else
      fail "the recording does not replay: $(cat replay.err)"
    fi
  else
    fail "the recording lacks the step before the failure: $(cat breaks.txt 2>&1)"
  fi
  copies_after=$(ls -d "$temp_unix"/gauge-host-* 2>/dev/null | wc -l)
  [ "$copies_after" -le "$copies_before" ] || fail "a private copy was left in $temp_unix"
fi

# ---- a module that breaks the calling convention in its update ---------------------

# The frames stop and the window stays, saying why in its title and trace;
# closed, it ends with that line and status 1.
if [ -f "$fixtures/misbehaving_value_cdecl.gau" ]; then
  : >trace_cdecl.txt
  wine "$exe" show "$fixtures/misbehaving_value_cdecl.gau" --trace trace_cdecl.txt >window.out 2>&1 &
  window_pid=$!
  trace=trace_cdecl.txt
  if wait_for 0 'frames stopped: .*does not remove its own arguments' 30 >/dev/null; then
    pass "a convention break stops the frames and is traced"
    sleep 0.5
    case "$(xdotool getwindowname "$(shown_window)")" in
      *"stopped: "*"does not remove its own arguments"*) pass "the title says why the frames stopped" ;;
      *) fail "title after the break: $(xdotool getwindowname "$(shown_window)")" ;;
    esac
    press_key Escape
    deadline=$((SECONDS + 15))
    while kill -0 "$window_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    wait "$window_pid"
    status=$?
    window_pid=
    [ $status -eq 1 ] && grep -q 'does not remove its own arguments' window.out &&
      pass "closed, the window ends with the break's line and status 1" ||
      fail "closed after the break: status $status, $(cat window.out)"
  else
    fail "no stop traced for the convention break: $(tail -3 trace_cdecl.txt) $(cat window.out)"
    kill "$window_pid" 2>/dev/null
    window_pid=
  fi
else
  fail "$fixtures/misbehaving_value_cdecl.gau is missing; build first"
fi

# ---- placing the gauges of a panel.cfg by hand ----------------------------------------

# E, a drag by a known number of screen pixels, the keys, Ctrl+S: the saved
# file differs from the one read in the numbers moved only, and draws, in
# panel render, what the window shows.
mkdir -p edit
printf '// placed by hand\r\n[Window00]\r\nsize_mm=400,250 ; the window\r\ngauge00=Aquilo!Aquilo, 10, 20 // the autopilot\r\ngauge01=Missing!Clock, 300, 100, 60, 60\r\n' >edit/panel.cfg
cp edit/panel.cfg edit/as_read.cfg
window_title() { xdotool getwindowname "$(shown_window)"; }
if start_window trace_edit.txt edit/panel.cfg --window 0 --gauges "$dist" --scale 2 --no-aircraft; then
  since=$(mark)
  press_key e
  wait_for "$since" ' edit on$' 5 >/dev/null && pass "E starts editing" || fail "the E key did not start editing"
  # Over Aquilo's HDG SEL: a press there while editing calls no module.
  since=$(mark)
  xdotool mousemove --sync $(at_gauge 42 155) mousedown 1
  for dy in 8 8 8 6; do xdotool mousemove_relative --sync 10 "$dy"; sleep 0.05; done
  xdotool mouseup 1
  if wait_for "$since" ' move gauge 1 gauge00 to 30,35$' 5 >/dev/null; then
    pass "a drag of 40, 30 screen pixels at scale 2 moves gauge00 by 20, 15"
  else
    fail "the drag moved nothing as expected: $(lines_since "$since" | grep -E 'move|select|press')"
  fi
  sleep 0.2
  if lines_since "$since" | grep -qE ' event |(press|release|repeat) left gauge'; then
    fail "a press while editing reached the module: $(lines_since "$since" | grep -E ' event |left gauge')"
  else
    pass "a press while editing calls no module"
  fi
  case "$(window_title)" in *" - editing *") pass "the title says editing, and * while unsaved" ;;
    *) fail "title while editing and unsaved: $(window_title)" ;; esac

  # The keys: an arrow moves by one, with Shift by ten; undo and redo.
  since=$(mark)
  press_key Right
  press_key shift+Down
  wait_for "$since" ' move gauge 1 gauge00 to 31,45$' 5 >/dev/null && pass "Right and Shift+Down move by 1 and 10" ||
    fail "the arrows: $(lines_since "$since" | grep move)"
  press_key ctrl+z
  press_key ctrl+z
  press_key ctrl+y
  press_key ctrl+z
  wait_for "$since" ' undo gauge00 30,35$' 5 >/dev/null && pass "Ctrl+Z and Ctrl+Y undo and redo" ||
    fail "undo: $(lines_since "$since" | grep -E 'undo|redo')"

  # The sizing corner of the placeholder, Tab-selected: bigger by 20, 20 screen pixels.
  since=$(mark)
  press_key Tab
  wait_for "$since" ' select gauge 2 gauge01$' 5 >/dev/null || fail "Tab did not select gauge01"
  second=$(wait_for 0 '^[0-9]+ gauge 2 .* screen ' 5)
  corner_x=$(( $(sed -E 's/.* screen ([0-9-]+),.*/\1/' <<<"$second") + 120 - 3 ))
  corner_y=$(( $(sed -E 's/.* screen [0-9-]+,([0-9-]+) .*/\1/' <<<"$second") + 120 - 3 ))
  xdotool mousemove --sync "$corner_x" "$corner_y" mousedown 1
  for _ in 1 2; do xdotool mousemove_relative --sync 10 10; sleep 0.05; done
  xdotool mouseup 1
  wait_for "$since" ' move gauge 2 gauge01 to 300,100,70,70$' 5 >/dev/null &&
    pass "the lower-right corner sizes the gauge" || fail "sizing: $(lines_since "$since" | grep move)"
  press_key ctrl+z

  since=$(mark)
  press_key ctrl+s
  if wait_for "$since" ' save edit.panel\.cfg$' 5 >/dev/null; then
    sed 's/Aquilo!Aquilo, 10, 20/Aquilo!Aquilo, 30, 35/' edit/as_read.cfg >edit/expected.cfg
    if cmp -s edit/panel.cfg edit/expected.cfg && cmp -s edit/panel.cfg.bak edit/as_read.cfg; then
      pass "Ctrl+S saves the moved line only, the version before kept as .bak"
    else
      fail "the saved file: $(diff <(od -c edit/as_read.cfg) <(od -c edit/panel.cfg) | head -8)"
    fi
  else
    fail "Ctrl+S saved nothing: $(lines_since "$since" | tail -3)"
  fi
  case "$(window_title)" in *"*"*) fail "still * after saving: $(window_title)" ;; *) pass "no * once saved" ;; esac
  since=$(mark)
  press_key s
  if saved=$(wait_for "$since" ' saved show-[0-9]+\.png$' 5); then
    wine "$exe" panel render edit/panel.cfg --gauges "$dist" --window 0 --scale 2 -o edit_saved.png >/dev/null 2>render.err ||
      fail "panel render of the saved file: $(cat render.err)"
    n=$(compare -metric AE "${saved##* }" edit_saved.png null: 2>&1 | sed -E 's/[^0-9].*//')
    [ "$n" = 0 ] && pass "panel render of the saved file shows the gauge where it was dragged" ||
      fail "the window and panel render of the saved file differ in $n pixels"
  else
    fail "no screenshot while editing"
  fi

  # Esc only stops editing; then it closes, nothing being unsaved.
  since=$(mark)
  press_key Escape
  wait_for "$since" ' edit off$' 5 >/dev/null || fail "Esc while editing did not stop editing"
  sleep 0.3
  kill -0 "$window_pid" 2>/dev/null && pass "Esc while editing does not close the window" ||
    fail "Esc while editing closed the window"
  close_window
fi

# ---- placing a window on the screen -------------------------------------------------

# The example panel's pop-up, opened and dragged by its left edge 100
# screen pixels left and 50 down on a 640 x 512 screen: the file gains
# exactly its window_pos line, and shows it there.
mkdir -p screen_edit
cp "$root_dir/examples/panel/panel.cfg" "$root_dir/examples/panel/panel.bmp" screen_edit/
cp screen_edit/panel.cfg screen_edit/as_read.cfg
if start_window trace_screen_edit.txt screen_edit/panel.cfg --gauges "$dist" --screen 640x512 --no-aircraft; then
  popup=$(grep -m1 -E '^[0-9]+ gauge 5 Aquilo screen ' "$trace")
  popup_x=$(sed -E 's/.* screen ([0-9-]+),([0-9-]+) .*/\1/' <<<"$popup")
  popup_y=$(sed -E 's/.* screen ([0-9-]+),([0-9-]+) .*/\2/' <<<"$popup")
  since=$(mark)
  press_key shift+2
  wait_for "$since" 'window Window01 open' 5 >/dev/null || fail "Shift+2 did not open the pop-up"
  press_key e
  wait_for "$since" ' edit on$' 5 >/dev/null || fail "the E key did not start editing the screen"
  since=$(mark)
  xdotool mousemove --sync $((popup_x + 2)) $((popup_y + 150)) mousedown 1
  for _ in 1 2 3 4 5; do xdotool mousemove_relative --sync -- -20 10; sleep 0.05; done
  xdotool mouseup 1
  wait_for "$since" ' place window Window01$' 5 >/dev/null && pass "a drag of a window's edge places it" ||
    fail "the window's edge moved nothing: $(lines_since "$since" | grep -E 'place|move|select|press')"
  since=$(mark)
  press_key ctrl+s
  if wait_for "$since" ' save screen_edit.panel\.cfg$' 5 >/dev/null; then
    sed 's/^ident=AUTOPILOT$/&\nwindow_pos=0.570,0.098/' screen_edit/as_read.cfg >screen_edit/expected.cfg
    cmp -s screen_edit/panel.cfg screen_edit/expected.cfg &&
      pass "a placed window gains its window_pos line and nothing else changes" ||
      fail "the saved screen: $(diff screen_edit/as_read.cfg screen_edit/panel.cfg | head -8)"
    printf 'window Autopilot open\nrender screen_saved.png\n' >screen_edit/open.txt
    since=$(mark)
    press_key s
    if saved=$(wait_for "$since" ' saved show-[0-9]+\.png$' 5); then
      wine "$exe" panel run screen_edit/panel.cfg screen_edit/open.txt --gauges "$dist" --screen 640x512 \
        >/dev/null 2>render.err || fail "panel run of the saved screen: $(cat render.err)"
      n=$(compare -metric AE "${saved##* }" screen_saved.png null: 2>&1 | sed -E 's/[^0-9].*//')
      [ "$n" = 0 ] && pass "the saved screen draws the window where it was dragged" ||
        fail "the window and the saved screen differ in $n pixels"
    else
      fail "no screenshot of the edited screen"
    fi
  else
    fail "Ctrl+S saved nothing: $(lines_since "$since" | tail -3)"
  fi
  press_key Escape
  close_window
fi

# ---- pause and step ------------------------------------------------------------------

# Tanks draining fast enough that every frame draws: paused, none does;
# a step draws one.
if start_window trace_pause.txt "$dist/Cisterna_R.gau" --model fuel-flow=36000; then
  since=$(mark)
  sleep 0.5
  running=$(lines_since "$since" | grep -c ' draw frame')
  [ "$running" -ge 4 ] || fail "draining tanks drew only $running frames in half a second"
  since=$(mark)
  press_key p
  if paused=$(wait_for "$since" ' pause on$' 5); then
    sleep 0.6
    after=$(lines_since "$since" | sed -n '/ pause on$/,$p' | grep -c ' draw frame')
    [ "$after" -eq 0 ] && pass "paused: no frame drawn" || fail "paused, yet $after frames drawn"
    since=$(mark)
    press_key n
    wait_for "$since" ' step$' 5 >/dev/null || fail "the N key did not step"
    sleep 0.4
    drawn=$(lines_since "$since" | grep -c ' draw frame')
    [ "$drawn" -eq 1 ] && pass "a step draws one frame" || fail "a step drew $drawn frames"
    since=$(mark)
    press_key p
    wait_for "$since" ' pause off$' 5 >/dev/null || fail "the P key did not go on"
    wait_for "$since" ' draw frame' 5 >/dev/null || fail "no frames after the pause"
  else
    fail "the P key did not pause"
  fi
  close_window
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
