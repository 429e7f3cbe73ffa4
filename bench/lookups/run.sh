#!/usr/bin/env bash
# Runs the lookup benchmarks. Env: BUILD (a Release build dir), OUT (output dir).
# Writes OUT/lookups.json and OUT/lookups_summary.txt: per lookup kind, the
# median wall time of turning a 100 KiB page into the box writes and of
# fetching that page from a loopback server with fetch_page_text, from the same
# run, and their ratio (target: below 0.1 on the site-like pages; the stress
# pages are listed apart).
source "$(dirname "$0")/../gbench.sh"
run_gbench lookups
python3 - "$OUT/lookups.json" > "$OUT/lookups_summary.txt" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {}
for r in runs:
    if r.get("aggregate_name") == "median" and "error_occurred" not in r:
        what, kind = r["run_name"].split("/")[:2]
        median[(what, kind)] = r["real_time"]
kinds = sorted({k for _, k in median})
print(f"{'kind (100 KiB page)':20} {'process us':>11} {'fetch us':>10} {'process/fetch':>14}")
worst = 0.0
for stress in (False, True):
    if stress:
        print("stress pages (a marker in every row of the whole page; not held to the target):")
    for k in kinds:
        if k.endswith("_stress") != stress:
            continue
        if ("Process", k) not in median or ("Fetch", k) not in median:
            print(f"{k:20} missing")
            worst = float("inf")
            continue
        p, f = median[("Process", k)], median[("Fetch", k)]
        if not stress:
            worst = max(worst, p / f)
        print(f"{k:20} {p:11.1f} {f:10.1f} {p / f:14.3f}")
print(f"worst ratio on the site-like pages {worst:.3f} (target < 0.1): {'met' if worst < 0.1 else 'NOT met'}")
PY
cat "$OUT/lookups_summary.txt"
