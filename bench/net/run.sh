#!/usr/bin/env bash
# Runs the page fetch benchmark. Env: BUILD (a Release build dir), OUT (output
# dir), REPETITIONS (default 15). Writes OUT/net.json and OUT/net_summary.txt:
# for a 1 MiB and a 64 MiB body from a loopback server, the median time of
# fetch_page and of libcurl used plainly in the same process, interleaved, and
# their ratio (target <= 1.1); the curl command line as a footnote.
set -euo pipefail
: "${BUILD:?BUILD must name a Release build dir}" "${OUT:?OUT must name an output dir}"
mkdir -p "$OUT"
"$BUILD/bench/net/fetch_bench" "${REPETITIONS:-15}" "$OUT/net.json" | tee "$OUT/net_summary.txt"
