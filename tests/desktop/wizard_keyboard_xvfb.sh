#!/usr/bin/env bash
# The program under a real X server with a window manager, as users run it: a preview grid reached
# by Tab works from the keyboard at once (its first cell current, copied with Ctrl+C), Return in
# the column number adds the key, and every message is centred on the window it belongs to.
# Usage: wizard_keyboard_xvfb.sh <trellion executable>
# Exits 77 (ctest's skip) only when no X server can be started here.
set -uo pipefail

TRELLION=$(realpath "${1:?usage: wizard_keyboard_xvfb.sh <trellion executable>}")
source "$(dirname "$0")/xsession.sh"
start_x
start_wm

mkdir -p "$work/in" "$work/out"
printf 'pear;3;green\napple;12;red\nfig;7;purple\n' >"$work/in/fruit.txt"

# --- the wizard: the sort key copied out of the preview --------------------------------------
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

# Ascending ticked; Tab past the other four boxes (case, numeric, quotes, duplicate keys): the
# preview, on pear. Right: the 3 beside it, copied and pasted into the column number, and Return
# adds column 3.
keys alt+i Tab Tab Tab Tab Tab Right ctrl+c
keys alt+l ctrl+a ctrl+v Return
keys alt+n
wait_title "$sheet" "Trellion - Output Definition" "Next from Sort Column Definition (no key added?)"
keys alt+n
wait_title "$sheet" "Trellion - Sort Parameters" "Next from Output Definition"
keys alt+o
replace_text "$work/out"
keys alt+f

wait_window "Trellion" "message after Finish"
# While the run is on, a message belongs to its progress window. A box follows its window when the
# window manager places or moves that window only after the box appeared.
owner=$(xdotool search --onlyvisible --name '^Processing$' 2>/dev/null | head -n 1)
check_centred "$win" "${owner:-$sheet}" "the message after Finish"
focus "$win" "message after Finish"
keys Return
wait_exit "wizard run"
expected=$'pear;3;green\nfig;7;purple\napple;12;red\n'
cmp <(printf '%s' "$expected") "$work/out/fruit.txt" >/dev/null ||
  fail "wizard run: output differs; got:
$(od -c "$work/out/fruit.txt" | head -n 20)"
echo "ok: a key copied from the preview by keyboard, added by Return"

# --- /C /F: the overwrite question and the message on the progress window --------------------
mkdir -p "$work/output"
printf 'old\n' >"$work/output/fruit.txt"
printf '[Action]\r\nOutput format=<<2>>=<<1>>\r\nSort format=1DI;\r\nDelimiter=;\r\n' >"$work/job.tsc"
(cd "$work" && exec timeout -k 5 120 "$TRELLION" "/C$work/job.tsc" "/F$work/in/fruit.txt") >"$work/app.log" 2>&1 &
app_pid=$!

wait_window "Trellion" "overwrite question"
progress=$(xdotool search --onlyvisible --name '^Processing$' 2>/dev/null | head -n 1)
[[ -n "$progress" ]] || fail "overwrite question: no progress window ('Processing') behind it"
check_centred "$win" "$progress" "the overwrite question"
focus "$win" "overwrite question"
keys alt+y
wait_gone "$win" "Trellion" "answer Yes to the overwrite question"
wait_window "Trellion" "message after the run"
progress=$(xdotool search --onlyvisible --name '^Processing$' 2>/dev/null | head -n 1)
[[ -n "$progress" ]] || fail "message after the run: no progress window ('Processing') behind it"
check_centred "$win" "$progress" "the message after the run"
focus "$win" "message after the run"
keys Return
wait_exit "/C /F run"
echo "ok: messages centred on the progress window"

exit 0
