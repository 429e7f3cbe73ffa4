#!/usr/bin/env bash
# Runs the IP data look-up benchmarks. Env: BUILD (a Release build dir), OUT
# (output dir), CHAXUN_DATA_DIR (default: <repository>/data).
# Writes OUT/sites_ip.json and OUT/sites_ip_summary.txt: per benchmark the CPU
# time of one look-up and its ratio to the plain binary search over as many
# ranges in the same run.
source "$(dirname "$0")/../gbench.sh"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
export CHAXUN_DATA_DIR="${CHAXUN_DATA_DIR:-$ROOT/data}"
run_gbench sites_ip "$BUILD/bench/sites/ip_bench"
python3 - "$OUT/sites_ip.json" > "$OUT/sites_ip_summary.txt" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
ns = {r["run_name"]: r["cpu_time"] for r in runs
      if r.get("aggregate_name") == "median" and "error_occurred" not in r}
print(f"{'benchmark':26} {'ns/look-up':>11} {'x base':>7}")
for name, t in ns.items():
    base = ns.get(name.split("_")[0] + "_BaseUpperBound")
    ratio = f"{t / base:7.1f}" if base and not name.endswith("_BaseUpperBound") else ""
    print(f"{name:26} {t:11.0f} {ratio:>7}")
PY
cat "$OUT/sites_ip_summary.txt"
