#!/usr/bin/env bash
# Runs the region and postal look-up benchmark. Env: BUILD (a Release build
# dir), OUT (output dir), CHAXUN_DATA_DIR (the data; default the repository's
# data/). Writes OUT/region.json and OUT/sites_region_summary.txt, and prints
# the summary: each look-up's time beside the bare binary search of the same
# run (target: a region look-up within 1 us).
source "$(dirname "$0")/../gbench.sh"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
export CHAXUN_DATA_DIR="${CHAXUN_DATA_DIR:-$ROOT/data}"
run_gbench region "$BUILD/bench/sites/region_bench" > /dev/null
python3 - "$OUT/region.json" > "$OUT/sites_region_summary.txt" <<'PY'
import json, sys
runs = [r for r in json.load(open(sys.argv[1]))["benchmarks"] if r.get("aggregate_name") == "median"]
t = {r["run_name"]: r["cpu_time"] for r in runs if "error_occurred" not in r}
base = t.get("BM_RegionInForce_BaseBinarySearch")
print(f"{'benchmark':36} {'cpu ns':>10} {'x base':>8}")
for name, ns in t.items():
    ratio = f"{ns / base:8.1f}" if base else ""
    print(f"{name:36} {ns:10.1f} {ratio}")
if "BM_RegionInForce" in t:
    ok = t["BM_RegionInForce"] <= 1000
    print(f"region look-up {t['BM_RegionInForce']:.0f} ns: {'within' if ok else 'OVER'} the 1 us target")
PY
cat "$OUT/sites_region_summary.txt"
