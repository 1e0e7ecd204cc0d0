#!/usr/bin/env bash
# The installed-style program under a real X server, driven only by keyboard events as a user
# would: the wizard through its five pages, then `trellion /C<script> /F<file>` with its progress
# window and message boxes. Usage: wizard_xvfb.sh <trellion executable>
# Exits 77 (ctest's skip) only when no X server can be started here.
set -uo pipefail

TRELLION=$(realpath "${1:?usage: wizard_xvfb.sh <trellion executable>}")
source "$(dirname "$0")/xsession.sh"
start_x

# --- run 1: the wizard --------------------------------------------------------------------------
mkdir -p "$work/in" "$work/out"
printf 'pear;3;green\napple;12;red\nfig;7;purple\n' >"$work/in/fruit.txt"

(cd "$work" && exec timeout -k 5 120 "$TRELLION") >"$work/app.log" 2>&1 &
app_pid=$!

wait_window "Trellion - File Parameters" "wizard start"
sheet=$win
focus "$sheet" "wizard start"
keys alt+f
replace_text "$work/in/fruit.txt"
keys alt+n
wait_title "$sheet" "Trellion - Column definition" "Next from File Parameters"

keys alt+c
replace_text ";"
keys alt+n
wait_title "$sheet" "Trellion - Sort Column Definition" "Next from Column definition"

# Column 3 (the colour), ascending.
keys alt+l
replace_text "3"
keys alt+i alt+d
keys alt+n
wait_title "$sheet" "Trellion - Output Definition" "Next from Sort Column Definition"

# A text item "|" after the columns the page proposes.
keys alt+t alt+v
replace_text "|"
keys alt+a
keys alt+n
wait_title "$sheet" "Trellion - Sort Parameters" "Next from Output Definition"

keys alt+o
replace_text "$work/out"
keys alt+f

wait_window "Trellion" "message after Finish"
focus "$win" "message after Finish"
keys Return
wait_exit "wizard run"

expected=$'pear;3;green|\nfig;7;purple|\napple;12;red|\n'
[[ -f "$work/out/fruit.txt" ]] || fail "wizard run: no output file $work/out/fruit.txt (in out/: $(ls "$work/out"))"
cmp <(printf '%s' "$expected") "$work/out/fruit.txt" >/dev/null ||
  fail "wizard run: output differs; got:
$(od -c "$work/out/fruit.txt" | head -n 20)"

settings="$HOME/.config/Brisbel/Trellion.conf"
[[ -f "$settings" ]] || fail "wizard run: no settings file $settings"
grep -qx '\[Settings\]' "$settings" || fail "wizard run: no [Settings] group in $settings: $(cat "$settings")"
echo "ok: wizard run"

# --- run 2: /C /F; its output folder, output/ in the current one, holds an older output ----------
mkdir -p "$work/output"
printf 'old\n' >"$work/output/fruit.txt"
printf '[Action]\r\nOutput format=<<2>>=<<1>>\r\nSort format=1DI;\r\nDelimiter=;\r\n' >"$work/job.tsc"
(cd "$work" && exec timeout -k 5 120 "$TRELLION" "/C$work/job.tsc" "/F$work/in/fruit.txt") >"$work/app.log" 2>&1 &
app_pid=$!

wait_window "Trellion" "overwrite question"
focus "$win" "overwrite question"
[[ -n "$(xdotool search --onlyvisible --name '^Processing$' 2>/dev/null)" ]] ||
  fail "overwrite question: no progress window ('Processing') behind it"
keys alt+y
wait_gone "$win" "Trellion" "answer Yes to the overwrite question"
wait_window "Trellion" "message after the run"
focus "$win" "message after the run"
keys Return
wait_exit "/C /F run"

expected=$'3=pear\n7=fig\n12=apple\n'
cmp <(printf '%s' "$expected") "$work/output/fruit.txt" >/dev/null ||
  fail "/C /F run: output differs; got:
$(od -c "$work/output/fruit.txt" | head -n 20)"
echo "ok: /C /F run"

exit 0
