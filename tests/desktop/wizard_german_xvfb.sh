#!/usr/bin/env bash
# The wizard in German under a real X server: started with LANG=de_DE.UTF-8 (the locale itself
# need not be installed), it is driven through its five pages by the German mnemonics and must
# show the German page titles; then Escape closes it. Usage: wizard_german_xvfb.sh <trellion>
# Exits 77 (ctest's skip) only when no X server can be started here.
set -uo pipefail

TRELLION=$(realpath "${1:?usage: wizard_german_xvfb.sh <trellion executable>}")
source "$(dirname "$0")/xsession.sh"
start_x
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=de_DE.UTF-8

mkdir -p "$work/in"
printf 'pear;3;green\napple;12;red\nfig;7;purple\n' >"$work/in/fruit.txt"
(cd "$work" && exec timeout -k 5 120 "$TRELLION") >"$work/app.log" 2>&1 &
app_pid=$!

wait_window "Trellion - Dateiparameter" "wizard start in German"
sheet=$win
focus "$sheet" "wizard start"
keys alt+d # &Dateiname
replace_text "$work/in/fruit.txt"
keys alt+w # &Weiter >
wait_title "$sheet" "Trellion - Spaltendefinition" "Weiter from Dateiparameter"

keys alt+s # &Spaltentrennzeichen
replace_text ";"
keys alt+w
wait_title "$sheet" "Trellion - Sortierspalten" "Weiter from Spaltendefinition"

keys alt+n # Spalten&nummer
replace_text "3"
keys alt+h # &Hinzufügen
keys alt+w
wait_title "$sheet" "Trellion - Ausgabedefinition" "Weiter from Sortierspalten"

keys alt+w
wait_title "$sheet" "Trellion - Sortierparameter" "Weiter from Ausgabedefinition"

keys alt+z # < &Zurück
wait_title "$sheet" "Trellion - Ausgabedefinition" "Zurück from Sortierparameter"
keys Escape
wait_exit "the German wizard closed with Escape"
echo "ok: the wizard's five pages in German"
exit 0
