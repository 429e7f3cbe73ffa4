#!/usr/bin/env bash
# Benchmarks of the lookup service: every data look-up script of the kinds
# (bench/sites/*_run.sh, Google Benchmark), then the HTTP load test (wrk.sh)
# and the test with many idle connections (idle.sh).
# Env: BUILD (a Release build dir), OUT (output dir).
set -euo pipefail
HERE="$(dirname "$0")"
for script in "$HERE"/*_run.sh; do
  if [ -x "$script" ]; then "$script"; fi
done
BUILD="$BUILD" OUT="$OUT" "$HERE/wrk.sh"
BUILD="$BUILD" OUT="$OUT" "$HERE/idle.sh"
