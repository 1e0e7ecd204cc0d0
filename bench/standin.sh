#!/usr/bin/env bash
# A stand-in for trellion made of sort and awk, to check the benchmark harness itself:
#   BENCH_TRELLION=bench/standin.sh bench/run.sh
# It understands only what the benchmark passes (--files FILE --output DIR --sort --format
# --unique; other options are accepted and ignored) and knows the data's integer column
# (STANDIN_NUMERIC, default 3) instead of comparing naturally. STANDIN_FAULT makes it misbehave
# so that the harness can be seen to catch it: "order" (the first line moved to the end), "drop" (a line lost), "alter"
# (a line changed outside its keys),
# "exit" (fails with status 3), "leak" (leaves a temporary file).
# shellcheck disable=SC2016  # "$" belongs to awk and sed
set -euo pipefail
export LC_ALL=C

files="" output="" sort_format="" format="" unique=0
while (($#)); do
  case $1 in
  --files) files=$2 && shift ;;
  --output) output=$2 && shift ;;
  --sort) sort_format=$2 && shift ;;
  --format) format=$2 && shift ;;
  --unique) unique=1 ;;
  --buffer-size | --delimiter | --skip | --script | --save-script) shift ;;
  *) ;;
  esac
  shift
done
[[ -f $files && -n $output ]] || { echo "standin: need --files FILE and --output DIR" >&2; exit 2; }
[[ ${STANDIN_FAULT:-} == exit ]] && { echo "standin: failing on purpose" >&2; exit 3; }

# Every "nXY;" key becomes -kn,n; the first key's case rule holds for all keys.
keys=() fold=""
while [[ $sort_format =~ ([0-9]+)([AaDd])([SsIi])\;(.*) ]]; do
  column=${BASH_REMATCH[1]} direction=${BASH_REMATCH[2]} case_rule=${BASH_REMATCH[3]} flags=""
  sort_format=${BASH_REMATCH[4]}
  [[ ${#keys[@]} == 0 && $case_rule == [Ii] ]] && fold=f
  [[ " ${STANDIN_NUMERIC:-3} " == *" $column "* ]] && flags+=n
  [[ $direction == [Dd] ]] && flags+=r
  keys+=("-k$column,$column$fold$flags")
done

# The output format: literal text and <<n>> or <<nW-wFc>> / <<nWwFc>> column items.
reshape='
BEGIN {
  n = 0; rest = format
  while ((i = index(rest, "<<")) > 0) {
    if (i > 1) { n++; col[n] = 0; text[n] = substr(rest, 1, i - 1) }
    rest = substr(rest, i + 2)
    if ((j = index(rest, ">>")) == 0) break
    spec = substr(rest, 1, j - 1); rest = substr(rest, j + 2)
    n++; match(spec, /^[0-9]+/); col[n] = substr(spec, 1, RLENGTH) + 0; width[n] = 0
    spec = substr(spec, RLENGTH + 1)
    if (match(spec, /^[Ww]-?[0-9]+[Ff]/)) {
      width[n] = substr(spec, 2, RLENGTH - 2) + 0; fill[n] = substr(spec, RLENGTH + 1, 1)
      if (fill[n] == "") fill[n] = " "
    }
  }
  if (rest != "") { n++; col[n] = 0; text[n] = rest }
}
{
  line = ""
  for (k = 1; k <= n; k++) {
    if (col[k] == 0) { line = line text[k]; continue }
    if (col[k] > NF) continue
    v = $(col[k]); w = width[k] < 0 ? -width[k] : width[k]
    pad = ""; while (length(v) + length(pad) < w) pad = pad fill[k]
    line = line (width[k] < 0 ? pad v : v pad)
  }
  print line
}'

mkdir -p "$output"
target="$output/$(basename "$files")"
dedup() { if ((unique)); then uniq; else cat; fi; }
sort -t, "${keys[@]}" "$files" | awk -F, -v format="$format" "$reshape" | dedup >"$target"
case ${STANDIN_FAULT:-} in
order) sed -i '1{h;d};${G}' "$target" ;;
drop) sed -i '2d' "$target" ;;
alter) sed -i '1s/.$/#/' "$target" ;;
leak) mktemp "${TMPDIR:-/tmp}/SSXXXXXX" >/dev/null ;;
esac
