#!/usr/bin/env bash
# Runs every benchmark script of chaxun-sites' kinds (bench/sites/*_run.sh).
# Env: BUILD (a Release build dir), OUT (output dir).
set -euo pipefail
for script in "$(dirname "$0")"/*_run.sh; do
  [ -x "$script" ] && "$script"
done
