#!/usr/bin/env bash
# Pictures of the wizard for the README: each page on the bundled example, the Modify Column
# dialog, the progress window and the about box, taken under a private X server.
# Usage: screenshots.sh <build dir> <output dir>
set -uo pipefail

BUILD=${1:?usage: screenshots.sh <build dir> <output dir>}
OUT=${2:?usage: screenshots.sh <build dir> <output dir>}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
TRELLION=$(cd "$BUILD" && pwd)/trellion
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

command -v import >/dev/null || { echo "screenshots: ImageMagick's import is missing (scripts/install-deps.sh screenshots)" >&2; exit 1; }
source "$SOURCE/tests/desktop/xsession.sh"
start_x || exit 1

# Saves window $1 as $OUT/$2.png.
shoot() {
  sleep 0.5 # let the window finish painting
  import -window "$1" -strip "$OUT/$2.png" || fail "could not take $2.png"
  echo "screenshots: $OUT/$2.png"
}

cp "$SOURCE/examples/contacts.csv" "$SOURCE/examples/contacts.tsc" "$work/"

(cd "$work" && exec timeout -k 5 120 "$TRELLION") >"$work/app.log" 2>&1 &
app_pid=$!
wait_window "Trellion - File Parameters" "wizard start"
sheet=$win
focus "$sheet" "wizard start"

# The about box, from the first page.
keys alt+a
wait_window "About Trellion" "About button"
shoot "$win" wizard-about
focus "$win" "about box"
keys Escape
wait_gone "$win" "About Trellion" "closing the about box"

focus "$sheet" "after the about box"
keys alt+l
wait_window "Load Script" "Load Script button"
focus "$win" "Load Script dialog"
type_text "$work/contacts.tsc"
keys Return
wait_gone "$win" "Load Script" "loading the example script"

focus "$sheet" "the loaded script"
xdotool windowsize "$sheet" 800 600
shoot "$sheet" wizard-1-file-parameters

keys alt+n
wait_title "$sheet" "Trellion - Column definition" "Next from File Parameters"
shoot "$sheet" wizard-2-column-definition
keys alt+n
wait_title "$sheet" "Trellion - Sort Column Definition" "Next from Column definition"
shoot "$sheet" wizard-3-sort-columns
keys alt+n
wait_title "$sheet" "Trellion - Output Definition" "Next from Sort Column Definition"
shoot "$sheet" wizard-4-output-definition

# The first output item, a column, modified.
keys alt+o Home alt+m
wait_window "Modify Column Contents" "Modify Column button"
shoot "$win" wizard-modify-column
focus "$win" "Modify Column dialog"
keys Escape
wait_gone "$win" "Modify Column Contents" "closing the Modify Column dialog"
focus "$sheet" "after the Modify Column dialog"

keys alt+n
wait_title "$sheet" "Trellion - Sort Parameters" "Next from Output Definition"
shoot "$sheet" wizard-5-sort-parameters
keys Escape
wait_exit "cancelling the wizard"

# The progress window of a run of several files lasts long enough on large inputs, and its
# summary follows.
for part in 1 2 3 4 5 6; do
  awk -v seed="$part" 'BEGIN { srand(seed); print "name,city,phone,email";
               for (i = 0; i < 300000; i++)
                 printf "Person %d,City %d,555-%04d,p%d@example.org\n", int(rand() * 1e6), int(rand() * 500), i % 10000, i }' \
    >"$work/large-$part.csv"
done
# The script's own file name would win over /F: a copy that names the large files.
sed 's/^File Name=.*/File Name=large-*.csv/' "$work/contacts.tsc" >"$work/large.tsc"
(cd "$work" && exec timeout -k 5 120 "$TRELLION" "/C$work/large.tsc") >"$work/app.log" 2>&1 &
app_pid=$!
wait_window "Processing" "progress window"
progress=$win
# Well into the run: a few files listed.
deadline=$((SECONDS + 30))
while [[ -z "$(xdotool search --onlyvisible --name '^Trellion$' 2>/dev/null)" ]] && ((SECONDS < deadline)); do
  sleep 0.2
  [[ -d "$work/output" ]] && (($(find "$work/output" -name 'large-*.csv' | wc -l) >= 3)) && break
done
import -window "$progress" -strip "$OUT/wizard-progress.png" && echo "screenshots: $OUT/wizard-progress.png"
wait_window "Trellion" "summary after the run"
shoot "$win" wizard-summary
# Whatever message boxes follow, the first button (OK, Yes) ends them.
deadline=$((SECONDS + 60))
while kill -0 "$app_pid" 2>/dev/null && ((SECONDS < deadline)); do
  win=$(xdotool search --onlyvisible --name '^Trellion$' 2>/dev/null | head -n 1)
  [[ -n "$win" ]] && { focus "$win" "message after the run"; keys Return; }
  sleep 0.3
done
wait_exit "the large run"
