#!/usr/bin/env bash
# Side-by-side benchmark: trellion against GNU sort (LC_ALL=C) on the same generated data.
#
# `make bench` builds a Release trellion and trellion-gen in build-release and runs this script.
# Each scenario runs both sides in alternation, BENCH_REPS times each, prints a table of medians
# (wall time, user+sys CPU, peak RSS, bytes written relative to the input) and writes it to
# bench/RESULTS.md. The first repetition of every scenario is checked: the key columns of both
# outputs must come in the same sequence and trellion's output must hold exactly the input's lines
# (for F both outputs must be equal byte for byte). A failed run or check stops the benchmark.
#
# Beside each scenario the I/O floor is measured in the same run: `cat` of the input to /dev/null
# and `cp` of it into the output folder.
#
# Scenario P compares threads: trellion with --parallel 1 on one processor (taskset) against the
# default on two, for the in-memory (A) and the default-buffer (E) jobs, and --parallel 8 against
# --parallel 2 on two processors; every thread count (1, 2, 3, 8) must write the same bytes. From
# the one- and two-processor times it projects 4, 8 and 16 cores. Scenario M sorts 10,000 files of
# about 10 KiB in three folders with --parallel 1 and with the default (same bytes).
#
# Scenario N sorts signed decimal amounts with a numeric key (`--sort "3AN;"`) against `sort -g`
# (same order: the key columns are checked); Q sorts a CSV column whose fields are quoted with
# commas inside, without their quotes (`--sort "2AIQ;"`), against `sort -f` on the same column as
# sort splits it (a different order: only trellion's lines are checked).
#
# Scenarios L and O are lines longer than the buffer at the default buffer, against `sort -S 2M`:
# L is one line of BENCH_LONG_MB MiB between 4 MiB of short lines before and after it
# (`trellion-gen long`), O a file of BENCH_ONELINE_MB MiB that is one line without a line end
# (`trellion-gen oneline`; both outputs must be equal byte for byte).
#
# Environment (all optional):
#   BENCH_ONLY="A B"      scenarios to run (default "A B C D E F G N Q L O P M")
#   BENCH_REPS=3          repetitions per side
#   BENCH_DIR=/tmp/...    scratch folder for data, outputs and temporary files (default /tmp/trellion-bench)
#   BENCH_SEED=1          data seed
#   BENCH_MB=200          the size of scenarios A, B, C and F in MiB
#   BENCH_LARGE_MB=1024   the size of scenario D in MiB
#   BENCH_E_SIZES="100 1024"  the sizes of scenario E in MiB (default 100 and BENCH_LARGE_MB)
#   BENCH_SIZES="25 ..."  the sizes of scenario G in MiB (default "25 50 100 200 400")
#   BENCH_LONG_MB=256     the length of scenario L's long line in MiB
#   BENCH_ONELINE_MB=1024 the size of scenario O in MiB
#   BENCH_TIMEOUT=1800    seconds after which one run counts as failed
#   BENCH_TRELLION=cmd    the command measured as trellion (default build-release/trellion)
#   BENCH_GEN=path        the generator (default build-release/bench/trellion-gen)
#   BENCH_RESULTS=path    where the table goes (default bench/RESULTS.md)
#
# shellcheck disable=SC2016,SC2054  # '$' belongs to awk and ',' to sort's arguments
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
only=${BENCH_ONLY:-A B C D E F G N Q L O P M}
reps=${BENCH_REPS:-3}
dir=${BENCH_DIR:-/tmp/trellion-bench}
seed=${BENCH_SEED:-1}
mb_small=${BENCH_MB:-200}
mb_large=${BENCH_LARGE_MB:-1024}
sizes=${BENCH_SIZES:-25 50 100 200 400}
mb_long=${BENCH_LONG_MB:-256}
mb_oneline=${BENCH_ONELINE_MB:-1024}
e_sizes=${BENCH_E_SIZES:-100 $mb_large}
limit=${BENCH_TIMEOUT:-1800}
read -r -a trellion <<<"${BENCH_TRELLION:-$root/build-release/trellion}"
gen=${BENCH_GEN:-$root/build-release/bench/trellion-gen}
results=${BENCH_RESULTS:-$root/bench/RESULTS.md}

# The output format that writes every input line back as it was.
whole_line='<<1>>,<<2>>,<<3>>,<<4>>,<<5>>'
# The peer of F: the same keys, reshape and duplicate removal, built from standard tools.
f_awk='{printf "%s,%012d\n", $2, $3}'

die() {
  printf '\nbench: FAILED: %s\n' "$1" >&2
  shift
  for line in "$@"; do printf '  %s\n' "$line" >&2; done
  exit 1
}
note() { printf 'bench: %s\n' "$*" >&2; }

[[ $reps =~ ^[1-9][0-9]*$ ]] || die "BENCH_REPS must be a positive number, not '$reps'"
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (Debian package 'time')"
[[ -x $gen ]] || die "no generator at $gen (run through 'make bench')"
command -v "${trellion[0]}" >/dev/null || die "no trellion at ${trellion[0]} (run through 'make bench')"
for s in $only; do
  [[ $s =~ ^[A-GNQLOPM]$ ]] || die "unknown scenario '$s' in BENCH_ONLY (A to G, N, Q, L, O, P, M)"
done
for mb in $e_sizes; do
  [[ $mb =~ ^[1-9][0-9]*$ ]] || die "BENCH_E_SIZES must hold sizes in MiB, not '$mb'"
done

mkdir -p "$dir/data" "$dir/tmp"
out="$dir/out"
tmp="$dir/tmp"
cleanup() { rm -rf "$out" "${tmp:?}"/* 2>/dev/null || true; }
trap cleanup EXIT

# data MB [KIND]: prints the path of the MB MiB data file of KIND (data, numeric or quoted; see
# bench/gen.cpp), generating it once (and its line digest).
data() {
  local kind=${2:-data}
  local path="$dir/data/v1-s$seed-${1}M.csv"
  [[ $kind == data ]] || path="$dir/data/v1-s$seed-${1}M-$kind.csv"
  if [[ ! -f $path || ! -f $path.digest ]]; then
    note "generating $path"
    "$gen" "$kind" "$seed" "$1" "$path.partial" || die "the generator failed for $path"
    "$gen" digest "$path.partial" >"$path.digest.partial" || die "cannot digest $path"
    mv "$path.partial" "$path" && mv "$path.digest.partial" "$path.digest"
  fi
  printf '%s\n' "$path"
}

# run SIDE LABEL COMMAND...: runs one side under /usr/bin/time with TMPDIR=$tmp and appends
# "wall cpu rss_kib written_blocks" to $dir/times.SIDE. Any failure stops the benchmark.
run() {
  local side=$1 label=$2
  shift 2
  local log="$dir/log.$side" timing="$dir/timing.$side" status=0
  rm -rf "${tmp:?}"/*
  TMPDIR=$tmp /usr/bin/time -f '%e %U %S %M %O' -o "$timing" timeout "$limit" "$@" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    local why="exit status $status"
    ((status == 124)) && why="no result within BENCH_TIMEOUT=$limit s"
    mapfile -t tail_lines < <(tail -n 20 "$log")
    die "$side failed in $label ($why)" "command: $(printf '%q ' "$@")" "${tail_lines[@]/#/| }"
  fi
  local wall user sys rss written
  read -r wall user sys rss written < <(tail -n 1 "$timing")
  printf '%s %s %s %s\n' "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN{print u + s}')" "$rss" "$written" \
    >>"$dir/times.$side"
  note "$label $side ${wall}s"
  if [[ $side == trellion ]] && [[ -n $(ls -A "$tmp") ]]; then
    note "WARNING: trellion left temporary files behind in $label: $(find "$tmp" -mindepth 1 -maxdepth 1 -printf "%f " | head -c 200)"
  fi
}

# floor LABEL INPUT: the I/O floor of one repetition: `cat` of the input to /dev/null and `cp` of it,
# walls appended to $dir/times.cat and $dir/times.cp.
floor() {
  local copy="$dir/floor.copy"
  /usr/bin/time -f '%e' -o "$dir/timing.cat" cat "$2" >/dev/null || die "cat of $2 failed in $1"
  tail -n 1 "$dir/timing.cat" >>"$dir/times.cat"
  /usr/bin/time -f '%e' -o "$dir/timing.cp" cp "$2" "$copy" || die "cp of $2 failed in $1"
  tail -n 1 "$dir/timing.cp" >>"$dir/times.cp"
  rm -f "$copy"
}

# keep_failed LABEL TRELLION_OUT PEER_OUT: moves the outputs of a failed check where they can be
# inspected and prints that folder.
keep_failed() {
  local place="$dir/failed/${1// /-}"
  rm -rf "$place" && mkdir -p "$place"
  mv "$2" "$place/trellion.out" && mv "$3" "$place/sort.out"
  printf '%s\n' "$place"
}

# differ LABEL WHAT TRELLION_OUT PEER_OUT CMP_MESSAGE: stops with the first differing lines.
differ() {
  local line place
  line=$(sed -n 's/.*line \([0-9]*\).*/\1/p' <<<"$5")
  place=$(keep_failed "$1" "$3" "$4")
  die "$1: $2" "cmp: ${5#cmp: }" "trellion line ${line:-1}: $(sed -n "${line:-1}p" "$place/trellion.out")" \
    "sort     line ${line:-1}: $(sed -n "${line:-1}p" "$place/sort.out")" "outputs kept in $place"
}

# check_keys LABEL INPUT TRELLION_OUT PEER_OUT FIELDS FOLD: the key columns of both outputs must
# come in the same sequence, and trellion's output must hold the input's lines.
check_keys() {
  local label=$1 input=$2 mine=$3 theirs=$4 fields=$5 fold=$6 diff
  [[ -f $mine ]] || die "trellion wrote no output file in $label" "expected: $mine" \
    "found: $(find "$(dirname "$mine")" -mindepth 1 -maxdepth 1 -printf "%f " | head -c 200)"
  keys() { if [[ $fold == fold ]]; then cut -d, -f"$fields" "$1" | tr '[:upper:]' '[:lower:]'; else cut -d, -f"$fields" "$1"; fi; }
  if ! diff=$(cmp <(keys "$mine") <(keys "$theirs") 2>&1); then
    differ "$label" "trellion's order differs from sort's (key columns $fields, compared $fold)" "$mine" "$theirs" "$diff"
  fi
  local want got
  want=$(cat "$input.digest")
  got=$("$gen" digest "$mine")
  if [[ $want != "$got" ]]; then
    local place
    place=$(keep_failed "$label" "$mine" "$theirs")
    die "$label: trellion's output is not a permutation of its input (lost, added or altered lines)" \
      "input  (lines bytes sums): $want" "output (lines bytes sums): $got" "outputs kept in $place"
  fi
}

# check_lines LABEL INPUT TRELLION_OUT PEER_OUT: trellion's output holds the input's lines.
check_lines() {
  local want got place
  [[ -f $3 ]] || die "trellion wrote no output file in $1" "expected: $3"
  want=$(cat "$2.digest")
  got=$("$gen" digest "$3")
  if [[ $want != "$got" ]]; then
    place=$(keep_failed "$1" "$3" "$4")
    die "$1: trellion's output is not a permutation of its input" "outputs kept in $place"
  fi
}

check_bytes() {
  local label=$1 mine=$2 theirs=$3 diff
  [[ -f $mine ]] || die "trellion wrote no output file in $label" "expected: $mine"
  if ! diff=$(cmp "$mine" "$theirs" 2>&1); then
    differ "$label" "trellion's output differs from the pipeline's" "$mine" "$theirs" "$diff"
  fi
}

# median COLUMN FILE: the median of one column of a times file.
median() {
  awk -v c="$1" '{print $c}' "$2" | sort -g |
    awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

rows=()
declare -A per_mb
a_ratio="" # the wall ratio of A, the bound of N

# scenario ID MB: runs one scenario at one size and appends its table row.
scenario() {
  local id=$1 mb=$2 input name label kind=data
  [[ $id == N ]] && kind=numeric
  [[ $id == Q ]] && kind=quoted
  [[ $id == L ]] && kind=long
  [[ $id == O ]] && kind=oneline
  input=$(data "$mb" "$kind")
  name=$(basename "$input")
  label="$id ${mb}M"
  local big="$((mb * 5 / 4 + 1))M" # a buffer larger than the file: sorted in memory
  local t_args=() p_cmd=() check=(keys 2 exact)
  case $id in
  A | G) t_args=(--buffer-size "$big" --sort "2AS;" --format "$whole_line")
    p_cmd=(sort -t, -k2,2) ;;
  B) t_args=(--buffer-size "$big" --sort "3AS;" --format "$whole_line")
    p_cmd=(sort -t, -k3,3n) check=(keys 3 exact) ;;
  C) t_args=(--buffer-size "$big" --sort "2AI;3DI;" --format "$whole_line")
    p_cmd=(sort -t, -k2,2f -k3,3nr) check=(keys 2,3 fold) ;;
  D) t_args=(--buffer-size 32M --sort "2AS;" --format "$whole_line")
    p_cmd=(sort -S 32M -t, -k2,2) ;;
  E) t_args=(--sort "2AS;" --format "$whole_line")
    p_cmd=(sort -S 1M -t, -k2,2) ;;
  F) t_args=(--buffer-size "$big" --sort "2AS;3AS;" --format "<<2>>,<<3W-12F0>>" --unique)
    check=(bytes) ;;
  N) t_args=(--buffer-size "$big" --sort "3AN;" --format "$whole_line")
    p_cmd=(sort -g -t, -k3,3) check=(keys 3 exact) ;;
  L | O) t_args=(--sort "2AS;" --format "$whole_line")
    p_cmd=(sort -S 2M -t, -k2,2)
    [[ $id == O ]] && check=(bytes) ;;
  Q) t_args=(--buffer-size "$big" --sort "2AIQ;" --format "$whole_line")
    p_cmd=(sort -t, -k2,2f) check=(lines) ;;
  esac
  local mine="$out/trellion/$name" theirs="$out/sort/$name"
  local t_run=("${trellion[@]}" --files "$input" --output "$out/trellion" --delimiter , --overwrite --quiet "${t_args[@]}")
  local p_run=("${p_cmd[@]}" -o "$theirs" "$input")
  if [[ $id == F ]]; then
    p_run=(bash -c 'set -o pipefail; sort -t, -k2,2 -k3,3n "$1" | awk -F, "$2" | uniq >"$3"' peer "$input" "$f_awk" "$theirs")
  fi

  rm -f "$dir/times.trellion" "$dir/times.sort" "$dir/times.cat" "$dir/times.cp"
  local rep
  for ((rep = 1; rep <= reps; rep++)); do
    floor "$label #$rep" "$input"
    local order=(trellion sort)
    ((rep % 2 == 0)) && order=(sort trellion)
    for side in "${order[@]}"; do
      rm -rf "${out:?}/$side" && mkdir -p "$out/$side"
      if [[ $side == trellion ]]; then run trellion "$label #$rep" "${t_run[@]}"; else run sort "$label #$rep" "${p_run[@]}"; fi
      ((rep == 1)) || rm -rf "${out:?}/$side"
    done
    if ((rep == 1)); then
      if [[ ${check[0]} == bytes ]]; then
        check_bytes "$label" "$mine" "$theirs"
      elif [[ ${check[0]} == lines ]]; then
        check_lines "$label" "$input" "$mine" "$theirs"
      else
        check_keys "$label" "$input" "$mine" "$theirs" "${check[1]}" "${check[2]}"
      fi
      note "$label: order check passed"
      rm -rf "$out"
    fi
  done

  local f=$dir/times.trellion g=$dir/times.sort
  local tw pw tc pc tr pr tb pb
  tw=$(median 1 "$f") pw=$(median 1 "$g")
  tc=$(median 2 "$f") pc=$(median 2 "$g")
  tr=$(median 3 "$f") pr=$(median 3 "$g")
  tb=$(median 4 "$f") pb=$(median 4 "$g")
  local cw kw
  cw=$(median 1 "$dir/times.cat") kw=$(median 1 "$dir/times.cp")
  [[ $id == A ]] && a_ratio=$(awk -v t="$tw" -v p="$pw" 'BEGIN {print (p > 0 ? t / p : 0)}')
  rows+=("$(awk -v id="$id" -v mb="$mb" -v tw="$tw" -v pw="$pw" -v tc="$tc" -v pc="$pc" -v tr="$tr" \
    -v pr="$pr" -v tb="$tb" -v pb="$pb" -v cw="$cw" -v kw="$kw" -v ar="$a_ratio" 'BEGIN {
      wr = pw > 0 ? tw / pw : 0; rr = pr > 0 ? tr / pr : 0
      # E, the external sort at the default buffer of the wizard, is held to more than the others;
      # N to the wall ratio of A measured in the same run; Q has no peer of the same order.
      if (id == "G" || id == "Q" || (id == "N" && ar == "")) target = ""
      else if (id == "N") target = wr <= ar + 0 ? "met" : "missed"
      else if (id == "L" || id == "O") target = wr <= 1.0 && rr <= 1.0 ? "met" : "missed"
      else target = id == "E" ? (wr <= 0.7 && rr <= 1.0 ? "met" : "missed") : (wr <= 1.0 && rr <= 1.2 ? "met" : "missed")
      printf "| %s | %d MiB | %.2f | %.2f | **%.2f** | %.2f | %.2f | %.1f | %.1f | **%.2f** | %.1f | %.1f | %.2f | %.2f | %s |",
        id, mb, tw, pw, wr, tc, pc, tr / 1024, pr / 1024, rr, tb * 512 / (mb * 1048576), pb * 512 / (mb * 1048576), cw, kw, target
    }')")
  [[ $id == G ]] && per_mb[$mb]="$(awk -v t="$tw" -v p="$pw" -v mb="$mb" 'BEGIN {print t / mb, p / mb}')"
  return 0
}

thread_rows=()
files_rows=()

# same_bytes LABEL A B: stops unless folders or files A and B hold the same bytes.
same_bytes() {
  local diff
  if ! diff=$(diff -rq "$2" "$3" 2>&1); then
    mapfile -t lines < <(head -n 5 <<<"$diff")
    die "$1: outputs differ between thread counts" "${lines[@]}"
  fi
}

# threads_scenario JOB MB: trellion alone at several thread counts; appends a row to thread_rows.
threads_scenario() {
  local job=$1 mb=$2 input label args
  input=$(data "$mb")
  label="P-$job ${mb}M"
  if [[ $job == A ]]; then
    args=(--buffer-size "$((mb * 5 / 4 + 1))M" --sort "2AS;" --format "$whole_line")
  else
    args=(--sort "2AS;" --format "$whole_line")
  fi
  local sides=(one two p2 p8)
  declare -A cmd=(
    [one]="taskset -c 0 ${trellion[*]} --parallel 1"
    [two]="taskset -c 0,1 ${trellion[*]}"
    [p2]="taskset -c 0,1 ${trellion[*]} --parallel 2"
    [p8]="taskset -c 0,1 ${trellion[*]} --parallel 8"
  )
  local side rep
  for side in "${sides[@]}"; do rm -f "$dir/times.$side"; done
  for ((rep = 1; rep <= reps; rep++)); do
    for side in "${sides[@]}"; do
      rm -rf "${out:?}/$side" && mkdir -p "$out/$side"
      # shellcheck disable=SC2086  # the command is split into its words on purpose
      run "$side" "$label #$rep" ${cmd[$side]} --files "$input" --output "$out/$side" --delimiter , \
        --overwrite --quiet "${args[@]}"
    done
    if ((rep == 1)); then
      rm -rf "${out:?}/p3" && mkdir -p "$out/p3"
      run p3 "$label #$rep" "${trellion[@]}" --parallel 3 --files "$input" --output "$out/p3" --delimiter , \
        --overwrite --quiet "${args[@]}"
      for side in two p2 p3 p8; do same_bytes "$label (--parallel 1 against $side)" "$out/one" "$out/$side"; done
      note "$label: the same bytes at every thread count"
    fi
    rm -rf "$out"
  done
  local one two p2 p8
  one=$(median 1 "$dir/times.one") two=$(median 1 "$dir/times.two")
  p2=$(median 1 "$dir/times.p2") p8=$(median 1 "$dir/times.p8")
  thread_rows+=("$(awk -v job="$job" -v mb="$mb" -v one="$one" -v two="$two" -v p2="$p2" -v p8="$p8" 'BEGIN {
    up = two > 0 ? one / two : 0
    # Amdahl from the two measures: two = one * (serial + (1 - serial) / 2).
    serial = one > 0 ? 2 * two / one - 1 : 1
    if (serial < 0) serial = 0
    if (serial > 1) serial = 1
    target = job == "A" ? (up >= 1.7 ? "met" : "missed") : ""
    printf "| %s | %d MiB | %.2f | %.2f | **%.2f** | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s |",
      job == "A" ? "in memory (A)" : "default buffer (E)", mb, one, two, up, p2, p8, serial,
      one * (serial + (1 - serial) / 4), one * (serial + (1 - serial) / 8), one * (serial + (1 - serial) / 16), target
  }')")
}

# files_scenario: about 10,000 files of 10 KiB in three folders, one at a time against several at
# once; appends a row to files_rows.
files_scenario() {
  local many="$dir/many" label="M 10,000 files"
  if [[ ! -f $many/.complete ]]; then
    note "making 10,000 files of about 10 KiB in $many/in"
    rm -rf "$many"
    "$root/bench/many_files.sh" "$many/in" 10000 10240 "$seed" || die "bench/many_files.sh failed"
    touch "$many/.complete"
  fi
  local count
  count=$(find "$many/in" -type f | wc -l)
  local sides=(seq par) side rep
  declare -A extra=([seq]="--parallel 1" [par]="")
  for side in "${sides[@]}"; do rm -f "$dir/times.$side"; done
  for ((rep = 1; rep <= reps; rep++)); do
    for side in "${sides[@]}"; do
      rm -rf "${out:?}/$side" && mkdir -p "$out/$side"
      # shellcheck disable=SC2086
      run "$side" "$label #$rep" "${trellion[@]}" ${extra[$side]} --files "$many/in/*.csv" --recursive \
        --output "$out/$side" --delimiter , --overwrite --quiet --sort "1AS;"
    done
    ((rep == 1)) && same_bytes "$label" "$out/seq" "$out/par" && note "$label: the same bytes"
    rm -rf "$out"
  done
  local one all
  one=$(median 1 "$dir/times.seq") all=$(median 1 "$dir/times.par")
  files_rows+=("$(awk -v n="$count" -v one="$one" -v all="$all" 'BEGIN {
    r = one > 0 ? all / one : 0
    printf "| %d files, 3 folders | %.2f | %.2f | **%.2f** | %s |", n, one, all, r, r <= 0.6 ? "met" : "missed"
  }')")
}

for id in $only; do
  case $id in
  A | B | C | F | N | Q) scenario "$id" "$mb_small" ;;
  L) scenario L "$mb_long" ;;
  O)
    avail=$(df --output=avail -B1M "$dir" | tail -n 1)
    ((avail > 4 * mb_oneline)) || die "scenario O needs about $((4 * mb_oneline)) MiB free in $dir; $avail MiB are free"
    scenario O "$mb_oneline" ;;
  D | E)
    if [[ $id == D ]]; then id_sizes=$mb_large; else id_sizes=$e_sizes; fi
    for mb in $id_sizes; do
      avail=$(df --output=avail -B1M "$dir" | tail -n 1)
      ((avail > 6 * mb)) || die "scenario $id needs about $((6 * mb)) MiB free in $dir; $avail MiB are free"
      scenario "$id" "$mb"
    done ;;
  G) for mb in $sizes; do scenario G "$mb"; done ;;
  P)
    if (($(nproc) < 2)); then
      note "scenario P needs two processors; skipped"
    else
      threads_scenario A "$mb_small"
      threads_scenario E "${e_sizes%% *}"
    fi ;;
  M) files_scenario ;;
  esac
done

mem=$(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)
cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
machine="Machine: nproc $(nproc), memory $mem, ${cpu:-unknown CPU}, $(uname -sr), $(sort --version | head -n 1); $reps repetitions per side, seed $seed,${BENCH_TRELLION:+ trellion measured as '$BENCH_TRELLION',} $(date -u '+%Y-%m-%d %H:%M UTC')."

table=()
if ((${#rows[@]} > 0)); then
  table=(
    "| scenario | data | trellion wall s | sort wall s | wall ratio | trellion CPU s | sort CPU s | trellion RSS MiB | sort RSS MiB | RSS ratio | trellion writes ×input | sort writes ×input | cat s | cp s | target |"
    "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
    "${rows[@]}"
  )
fi
if ((${#thread_rows[@]} > 0)); then
  table+=(
    ""
    "Threads (P): wall seconds; \"1 CPU\" is \`taskset -c 0 trellion --parallel 1\`, \"2 CPUs\" the default under \`taskset -c 0,1\`;"
    "the serial share s solves 2 CPUs = 1 CPU × (s + (1 − s) / 2), and N cores are projected as 1 CPU × (s + (1 − s) / N)."
    ""
    "| job | data | 1 CPU s | 2 CPUs s | speed-up | --parallel 2 s | --parallel 8 s (2 CPUs) | serial share | 4 cores s | 8 cores s | 16 cores s | target (≥ 1.7) |"
    "|---|---|---|---|---|---|---|---|---|---|---|---|"
    "${thread_rows[@]}"
  )
fi
if ((${#files_rows[@]} > 0)); then
  table+=(
    ""
    "Many files (M): wall seconds of one run over every file, \`--parallel 1\` against the default."
    ""
    "| files | one at a time s | several at once s | ratio | target (≤ 0.6) |"
    "|---|---|---|---|---|"
    "${files_rows[@]}"
  )
fi
growth=""
first=${sizes%% *} last=${sizes##* }
if [[ -n ${per_mb[$first]:-} && -n ${per_mb[$last]:-} && $first != "$last" ]]; then
  growth=$(awk -v a="${per_mb[$first]}" -v b="${per_mb[$last]}" -v f="$first" -v l="$last" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    printf "G: time per MiB at %d MiB over that at %d MiB: trellion %.2f, sort %.2f (target at most 1.3 for trellion).",
      l, f, y[1] / x[1], y[2] / x[2]
  }')
fi

{
  printf '\n%s\n\n' "$machine"
  printf '%s\n' "${table[@]}"
  [[ -n $growth ]] && printf '\n%s\n' "$growth"
}

{
  echo "# Benchmark results"
  echo
  echo "The last table written by \`make bench\` (bench/run.sh). Medians over the repetitions; CPU is user + system;"
  echo "RSS is the peak resident set; \"writes ×input\" is the data written to disk (outputs and temporary files)"
  echo "divided by the input size. For F, sort's RSS is that of the largest process of its pipeline and its"
  echo "CPU the sum over the pipeline. Target (A to F): wall ratio at most 1.0 and RSS ratio at most 1.2;"
  echo "for E, the external sort at the default buffer: wall ratio at most 0.7 and RSS ratio at most 1.0;"
  echo "for L and O, lines longer than the buffer: wall ratio and RSS ratio at most 1.0."
  printf '\n%s\n\n' "$machine"
  printf '%s\n' "${table[@]}"
  [[ -n $growth ]] && printf '\n%s\n' "$growth"
  echo
  echo "Scenarios (sort runs with LC_ALL=C; both sides get TMPDIR set to the same scratch folder;"
  echo "trellion writes whole lines with the format \`$whole_line\` unless stated):"
  echo
  echo "- A: $mb_small MiB, \`--sort \"2AS;\"\` with a buffer larger than the file; \`sort -t, -k2,2\`."
  echo "- B: $mb_small MiB, \`--sort \"3AS;\"\` in memory; \`sort -t, -k3,3n\`."
  echo "- C: $mb_small MiB, \`--sort \"2AI;3DI;\"\` in memory; \`sort -t, -k2,2f -k3,3nr\`."
  echo "- D: $mb_large MiB, \`--buffer-size 32M --sort \"2AS;\"\`; \`sort -S 32M -t, -k2,2\`."
  echo "- E: ${e_sizes// / and } MiB, the default buffer of 1,000,000 bytes, \`--sort \"2AS;\"\`; \`sort -S 1M -t, -k2,2\`."
  echo "- F: $mb_small MiB, \`--sort \"2AS;3AS;\" --format \"<<2>>,<<3W-12F0>>\" --unique\` in memory;"
  echo "  \`sort -t, -k2,2 -k3,3n | awk -F, '$f_awk' | uniq\` (outputs equal byte for byte)."
  echo "- G: scenario A at ${sizes// /, } MiB."
  echo "- N: $mb_small MiB of signed decimal amounts in column 3 (\`trellion-gen numeric\`), \`--sort \"3AN;\"\` in"
  echo "  memory; \`sort -g -t, -k3,3\` (the same order). Target: a wall ratio at most that of A."
  echo "- Q: $mb_small MiB whose column 2 is, one line in two, a quoted field with a comma inside"
  echo "  (\`trellion-gen quoted\`), \`--sort \"2AIQ;\"\` in memory; \`sort -t, -k2,2f\`, which splits at every comma"
  echo "  and keeps the quotes (another order; only trellion's lines are checked)."
  echo "- L: one line of $mb_long MiB (a long text in column 5) between 4 MiB of short lines before and after"
  echo "  it (\`trellion-gen long\`), the default buffer, \`--sort \"2AS;\"\`; \`sort -S 2M -t, -k2,2\`."
  echo "- O: $mb_oneline MiB that are one line without a line end (\`trellion-gen oneline\`), the default buffer,"
  echo "  \`--sort \"2AS;\"\`; \`sort -S 2M -t, -k2,2\` (outputs equal byte for byte)."
  echo "- P: A at $mb_small MiB and E at ${e_sizes%% *} MiB, trellion alone at one and two processors and"
  echo "  --parallel 1, 2, 3 and 8 (the same bytes at each)."
  echo "- M: 10,000 files of about 10 KiB (bench/many_files.sh) in three folders, \`--recursive --sort \"1AS;\"\`,"
  echo "  one at a time (\`--parallel 1\`) and several at once (the default)."
  if ((${#thread_rows[@]} > 0)); then
    echo
    echo "Where more threads stop paying. The projections above hold the serial share fixed; it is what"
    echo "one thread does whatever the number: reading the file into the buffer, merging the sorted parts"
    echo "into output order (one tree of losers over all parts, log2 N comparisons a line, so it grows"
    echo "slowly with N), the last merge of the runs of a large file, and the output's fsync. Only"
    echo "splitting and sorting the parts, formatting, run formation and the merge passes before the last"
    echo "divide among threads. With a serial share s the speed-up can never pass 1/s (about 5 for the"
    echo "in-memory sort here), and 8 to 16 cores gain far less than 4 to 8 while each part adds a level"
    echo "to the serial merge and every thread shares the memory bandwidth that sorting 16-byte records"
    echo "already leans on; hence the default of at most 16 threads (kMaxParallel). More threads than"
    echo "the processors the program may run on are never used: they only take turns on the same cores"
    echo "and leave more parts to merge (measured before that bound: --parallel 8 on two processors took"
    echo "1.33 times as long as 2 at the default buffer)."
  fi
} >"$results"
note "table written to $results"
