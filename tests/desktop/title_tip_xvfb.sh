#!/usr/bin/env bash
# The grid's title tip under a real X server, with real pointer moves: over a cut-off cell the tip
# appears and stays while the pointer moves within the cell, and goes when the pointer leaves it.
# (Mapping the tip under the pointer makes X report that the pointer left the grid.)
# Usage: title_tip_xvfb.sh <trellion executable>. Exits 77 only when no X server can be started.
set -uo pipefail

TRELLION=$(realpath "${1:?usage: title_tip_xvfb.sh <trellion executable>}")
source "$(dirname "$0")/xsession.sh"
start_x

# One column, far wider than the grid: every data cell of the preview is cut off.
mkdir -p "$work/in"
long=$(head -c 3000 /dev/zero | tr '\0' x)
for i in 1 2 3 4 5; do printf '%s%d\n' "$long" "$i"; done >"$work/in/long.txt"

(cd "$work" && exec timeout -k 5 120 "$TRELLION") >"$work/app.log" 2>&1 &
app_pid=$!
wait_window "Trellion - File Parameters" "wizard start"
sheet=$win
focus "$sheet" "wizard start"
keys alt+f
replace_text "$work/in/long.txt"
keys alt+n
wait_title "$sheet" "Trellion - Column definition" "Next from File Parameters"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$sheet")"

# The program's visible windows; the tip is one of them while it shows.
windows() { xdotool search --onlyvisible --class '^[Tt]rellion' 2>/dev/null | wc -l; }
xdotool mousemove $((X + 5)) $((Y + 5))
sleep 0.5
base=$(windows)

# Down the middle of the grid until the pointer is over a cut cell and a tip shows.
x=$((X + WIDTH / 2))
found=""
for ((y = Y + 40; y < Y + HEIGHT - 60; y += 6)); do
  xdotool mousemove "$x" "$y"
  sleep 0.4
  if (($(windows) > base)); then
    found=$y
    break
  fi
done
[[ -n "$found" ]] || fail "no title tip stayed on screen over the cut-off cells"

# Small moves within the cell keep it.
for dx in 3 6 9 12 15; do
  xdotool mousemove $((x + dx)) "$found"
  sleep 0.4
  (($(windows) > base)) || fail "the tip went away while the pointer moved within the cell (move $dx)"
done
echo "ok: the tip stays over the cell"

# Off the grid: gone.
xdotool mousemove $((X + 5)) $((Y + 5))
sleep 0.5
(($(windows) == base)) || fail "the tip stayed after the pointer left the cell"
echo "ok: the tip goes when the pointer leaves"
exit 0
