#!/usr/bin/env bash
# Load test of chaxun-sites with wrk: starts the service on a free port of
# 127.0.0.1 with all data loaded, then measures, in one run with the same wrk
# settings, the static index page and the mobile, IP and ID card pages.
# Writes OUT/sites_wrk.txt (each route's wrk output) and OUT/sites_summary.txt:
# requests per second and latency per route, each lookup's cost relative to
# the static page (static req/s / lookup req/s; target at most 1.5), whether
# it reaches 20,000 pages a second, the service's start time and resident
# memory beside the data files' total size.
# Env: BUILD (a Release build dir with chaxun-sites), OUT (output dir),
#      CHAXUN_DATA_DIR (default <repository>/data),
#      WRK_ARGS (default "-t2 -c32 -d10s").
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
: "${BUILD:?BUILD must name a Release build dir}" "${OUT:?OUT must name an output dir}"
DATA="${CHAXUN_DATA_DIR:-$ROOT/data}"
WRK_ARGS="${WRK_ARGS:--t2 -c32 -d10s}"
SITES="$BUILD/service/server/chaxun-sites"
mkdir -p "$OUT"
command -v wrk > /dev/null || { echo "wrk.sh: wrk is missing (scripts/setup installs it)" >&2; exit 1; }

source "$(dirname "$0")/sites_service.sh"
LOG="$(mktemp)"
cleanup() {
  stop_sites
  rm -f "$LOG"
}
trap cleanup EXIT

start_sites "$DATA" "$LOG"
start_ms=$START_MS
rss_start=$(rss_kib)
data_bytes=$(loaded_bytes "$DATA" "$LOG")

# name | target
ROUTES=(
  "static|/"
  "mobile|/search.asp?action=mobile&mobile=1391234"
  "ip|/ips.asp?ip=114.114.114.114&action=2"
  "idcard|/idsearch/index.asp?action=idcard&userid=110101199003071233&B1=%B2%E9+%D1%AF"
)

: > "$OUT/sites_wrk.txt"
for entry in "${ROUTES[@]}"; do
  name="${entry%%|*}"
  target="${entry#*|}"
  status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$PORT$target")
  echo "== $name $target (status $status)" >> "$OUT/sites_wrk.txt"
  # shellcheck disable=SC2086
  wrk $WRK_ARGS --latency "http://127.0.0.1:$PORT$target" >> "$OUT/sites_wrk.txt"
done
rss_end=$(rss_kib)

python3 - "$OUT/sites_wrk.txt" "$start_ms" "$rss_start" "$rss_end" "$data_bytes" "$WRK_ARGS" > "$OUT/sites_summary.txt" <<'PY'
import re, sys
text, start_ms, rss_start, rss_end, data_bytes, wrk_args = sys.argv[1:]
def ms(value, unit):
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
runs = []
for block in open(text).read().split("== ")[1:]:
    head = block.splitlines()[0]
    name, status = head.split()[0], re.search(r"status (\d+)", head).group(1)
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", block).group(1))
    avg = re.search(r"Latency\s+([\d.]+)(us|ms|s)", block)
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", block)
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", block)
    runs.append((name, status, rps, ms(*avg.groups()), ms(*p99.groups()), errors.group(1) if errors else "0"))
static = next(r for r in runs if r[0] == "static")
print(f"chaxun-sites under wrk {wrk_args}, client and service on the same machine")
print(f"{'route':8} {'status':>6} {'req/s':>10} {'avg ms':>8} {'p99 ms':>8} {'cost vs static':>15} {'>= 20000/s':>11}")
for name, status, rps, avg, p99, errors in runs:
    served = status == "200" and errors == "0"
    cost = f"{static[2] / rps:14.2f}x" if name != "static" and served else ""
    target = ("yes" if rps >= 20000 else "no") if name != "static" and served else ""
    note = "" if served else f"  (status {status}, {errors} answers not 2xx: not a lookup page, not judged)"
    print(f"{name:8} {status:>6} {rps:10.0f} {avg:8.3f} {p99:8.3f} {cost:>15} {target:>11}{note}")
print("targets: a lookup page costs at most 1.5x the static page; at least 20,000 lookup pages a second")
print(f"start time (process start to 'listening on', data loaded): {start_ms} ms")
print(f"resident memory: {int(rss_start) / 1024:.1f} MiB after start, {int(rss_end) / 1024:.1f} MiB after the runs;"
      f" data files {int(data_bytes) / 2**20:.1f} MiB")
PY
cat "$OUT/sites_summary.txt"
