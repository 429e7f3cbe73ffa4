#!/usr/bin/env bash
# Benchmarks of the lookup service. Env: BUILD (a Release build dir), OUT
# (output dir). Runs the data look-up benchmarks (Google Benchmark) when they
# are built, then the HTTP load test (wrk.sh).
set -euo pipefail
HERE="$(dirname "$0")"
if [ -x "$BUILD/bench/sites/sites_bench" ]; then
  source "$HERE/../gbench.sh"
  run_gbench sites
fi
BUILD="$BUILD" OUT="$OUT" "$HERE/wrk.sh"
