#!/usr/bin/env bash
# Makes a tree of many small files for the many-files benchmark: COUNT files of about SIZE bytes,
# spread evenly over three directories (FOLDER/d0, FOLDER/d1, FOLDER/d2), named f000000.csv and on.
#
#   bench/many_files.sh FOLDER COUNT SIZE [SEED]
#
# Each file holds lines "<key>,<letters>,<number>" in no particular order, cut to SIZE bytes at a
# line end (a SIZE shorter than one line gives one short line). The same arguments give the same
# bytes. FOLDER is created when missing; files already there are overwritten.
#
# Sort one tree sequentially and in parallel, for example:
#   bench/many_files.sh /var/tmp/mf 10000 10240
#   time trellion -d , -k 1AS --overwrite -q --parallel 1 -r -o /var/tmp/mf-out '/var/tmp/mf/*.csv'
set -euo pipefail
export LC_ALL=C

if [[ $# -lt 3 || $# -gt 4 ]]; then
  echo "usage: $0 FOLDER COUNT SIZE [SEED]" >&2
  exit 2
fi
folder=$1 count=$2 size=$3 seed=${4:-1}
[[ $count =~ ^[0-9]+$ ]] || { echo "$0: COUNT must be a number, not '$count'" >&2; exit 2; }
[[ $size =~ ^[1-9][0-9]*$ ]] || { echo "$0: SIZE must be a positive number, not '$size'" >&2; exit 2; }
[[ $seed =~ ^[0-9]+$ ]] || { echo "$0: SEED must be a number, not '$seed'" >&2; exit 2; }

mkdir -p "$folder/d0" "$folder/d1" "$folder/d2"
# One awk for the whole tree: a shell loop would spend longer starting programs than writing.
awk -v folder="$folder" -v count="$count" -v size="$size" -v seed="$seed" '
# MINSTD: its products stay exact in the doubles awk counts with.
function rnd() { state = (state * 48271) % 2147483647; return state }
BEGIN {
  state = seed % 2147483646 + 1
  for (i = 0; i < count; ++i) {
    path = sprintf("%s/d%d/f%06d.csv", folder, i % 3, i)
    written = 0
    while (written < size) {
      r = rnd()
      l = int(r / 100000) % 17576
      line = sprintf("%d,%c%c%c,%d\n", r % 100000, 97 + int(l / 676), 97 + int(l / 26) % 26, 97 + l % 26,
                     rnd() % 1000)
      if (written + length(line) > size) {
        if (written > 0)
          break
        line = substr(line, 1, size - 1) "\n"
      }
      printf "%s", line > path
      written += length(line)
    }
    close(path)
  }
}'
