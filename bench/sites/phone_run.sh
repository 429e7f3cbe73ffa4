#!/usr/bin/env bash
# Runs the phone kind's look-up benchmarks on the real data (CHAXUN_DATA_DIR,
# default <repository>/data, where scripts/data installs it).
# Env: BUILD (a Release build dir), OUT (output dir). Writes OUT/phone.json and
# OUT/phone_summary.txt: per benchmark the CPU time per look-up and its ratio
# to the hash-map baseline of the same run.
source "$(dirname "$0")/../gbench.sh"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
export CHAXUN_DATA_DIR="${CHAXUN_DATA_DIR:-$ROOT/data}"
run_gbench phone "$BUILD/bench/sites/phone_bench"
python3 - "$OUT/phone.json" > "$OUT/phone_summary.txt" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["cpu_time"] for r in runs
          if r.get("aggregate_name") == "median" and "error_occurred" not in r}
base = median.get("BM_Baseline_HashMapFind")
print(f"{'benchmark':32} {'ns/look-up':>11} {'x baseline':>11}")
for name, ns in sorted(median.items(), key=lambda kv: (not kv[0].startswith("BM_Baseline"), kv[0])):
    print(f"{name:32} {ns:11.1f} {ns / base if base else float('nan'):11.2f}")
PY
cat "$OUT/phone_summary.txt"
