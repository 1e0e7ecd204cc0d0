#!/usr/bin/env bash
# Encodings: trellion on the same data as UTF-8, as UTF-16 with a mark, and as Windows-1252 with a
# case-mapping format (against the UTF-8 file with the same format). Prints the median wall time
# and peak RSS of each and the ratio to its UTF-8 peer; every UTF-16 output must be the UTF-8
# output in UTF-16, byte for byte.
#
# Environment (all optional): BENCH_MB=100 (size of the UTF-16 file; its data is half that as
# UTF-8), BENCH_REPS=3,
# BENCH_DIR=/tmp/trellion-bench-enc, BENCH_TRELLION and BENCH_GEN as for bench/run.sh.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mb=${BENCH_MB:-100}
reps=${BENCH_REPS:-3}
dir=${BENCH_DIR:-/tmp/trellion-bench-enc}
trellion=${BENCH_TRELLION:-$root/build-release/trellion}
gen=${BENCH_GEN:-$root/build-release/bench/trellion-gen}

mkdir -p "$dir/tmp"
half=$((mb / 2))
utf8="$dir/data-${half}M.csv"
utf16="$dir/data-${half}M-utf16.csv"
[[ -f $utf8 ]] || "$gen" data 1 "$half" "$utf8"
[[ -f $utf16 ]] || { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$utf8"; } >"$utf16"

# measure LABEL ARGS...: the median wall seconds and peak RSS KiB of `trellion ARGS` over the reps.
measure() {
  local label=$1 walls=() rsss=()
  shift
  for ((i = 0; i < reps; i++)); do
    rm -rf "$dir/out-$label" "$dir/tmp"/*
    TMPDIR=$dir/tmp /usr/bin/time -f '%e %M' -o "$dir/timing" "$trellion" -q -o "$dir/out-$label" "$@" \
      >/dev/null
    read -r wall rss <"$dir/timing"
    walls+=("$wall") rsss+=("$rss")
  done
  printf '%s %s\n' "$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(((reps + 1) / 2))p")" \
    "$(printf '%s\n' "${rsss[@]}" | sort -n | sed -n "$(((reps + 1) / 2))p")"
}

row() { # LABEL PEER_WALL PEER_RSS WALL RSS
  awk -v l="$1" -v pw="$2" -v pr="$3" -v w="$4" -v r="$5" \
    'BEGIN { printf "| %s | %.2f | %.2f | %.2f | %d | %d |\n", l, pw, w, w / pw, pr / 1024, r / 1024 }'
}

sort_args=(-d , --sort "2AS;")
case_format=$'<<1>>,<<2\t*\t%1>\t>>,<<3>>'
read -r w8 r8 < <(measure utf8 "${sort_args[@]}" "$utf8")
read -r w16 r16 < <(measure utf16 "${sort_args[@]}" "$utf16")
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$dir/out-utf8/$(basename "$utf8")"; } |
  cmp -s - "$dir/out-utf16/$(basename "$utf16")" || { echo "bench: the UTF-16 output differs" >&2; exit 1; }
read -r wf8 rf8 < <(measure utf8-case "${sort_args[@]}" --format "$case_format" "$utf8")
read -r wcp rcp < <(measure cp1252-case "${sort_args[@]}" --format "$case_format" --encoding Windows-1252 "$utf8")

echo "| ${mb} MiB of UTF-16, ${half} MiB of UTF-8 | peer wall s | wall s | ratio | peer RSS MiB | RSS MiB |"
echo "|---|---|---|---|---|---|"
row "UTF-16 with a mark (peer: UTF-8)" "$w8" "$r8" "$w16" "$r16"
row "Windows-1252, %1> format (peer: UTF-8, same format)" "$wf8" "$rf8" "$wcp" "$rcp"
