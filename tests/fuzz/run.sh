#!/usr/bin/env bash
# Runs every fuzz target for a fixed time over a copy of its seed corpus; fails on any finding.
#   tests/fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
# The targets come from a build configured with -DHAPTO_FUZZ=ON and clang++. What a run finds
# is left as crash-*, leak-*, timeout-* or oom-* files in BUILD_DIR/fuzz-findings/TARGET/.
set -uo pipefail
build=$(cd "${1:?build directory}" && pwd)
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
findings_root=$build/fuzz-findings
rm -rf "$findings_root"
failed=()
printf '%-20s %10s %10s %s\n' target executions corpus result
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  cp -r "$here/corpus/$name/." "$work/" 2>/dev/null || true
  findings=$findings_root/$name
  mkdir -p "$findings"
  log=$findings/log.txt
  # One input may take at most 10 s, and one process at most 2 GiB.
  files=$(mktemp -d)  # the files a target writes for its parser, removed afterwards
  TMPDIR=$files "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings/" "$work" >"$log" 2>&1
  status=$?
  rm -rf "$files"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  units=$(ls "$work" | wc -l)
  rm -rf "$work"
  if [ $status -ne 0 ] || ls "$findings" | grep -qE '^(crash|leak|timeout|oom|slow-unit)-'; then
    printf '%-20s %10s %10s %s\n' "$name" "${runs:-?}" "$units" "FINDING (exit $status)"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -5
    failed+=("$name")
  else
    printf '%-20s %10s %10s %s\n' "$name" "${runs:-?}" "$units" ok
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]} (see $findings_root)"
  exit 1
fi
echo "fuzz: no findings"
