#!/usr/bin/env bash
# Runs every libFuzzer target built in $FUZZ_BUILD for $FUZZ_SECONDS seconds each, one after the
# other, starting from the committed seeds (fuzz/corpus/) and past findings (fuzz/regressions/).
# New inputs go to $FUZZ_BUILD/corpus/<target>, crashes to $FUZZ_BUILD/artifacts/.
# Any crash, sanitizer report, leak, or input taking over a second fails the run.
# FUZZ_ONLY="lines pattern" limits the run to those targets.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-600}
targets=(${FUZZ_ONLY:-sort_keys pattern format lines script command_line file_mask pattern_diff utf16})

mkdir -p "$build/artifacts"
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "fuzz/regressions/$t"
  echo "fuzz: $t for ${seconds}s" >&2
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
      "$build/corpus/$t" "fuzz/corpus/$t" "fuzz/regressions/$t" \
      >"$build/$t.log" 2>&1; then
    failed+=("$t")
    tail -n 40 "$build/$t.log" >&2
  fi
  grep -E '^stat::number_of_executed_units' "$build/$t.log" | sed "s/^/fuzz: $t /" >&2 || true
done
if [[ ${#failed[@]} -ne 0 ]]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
