#!/usr/bin/env bash
# Load test of chaxun-sites with wrk: starts the service on a free port of
# 127.0.0.1 with all data loaded, then measures, in one run with the same wrk
# settings, the static index page and the mobile, IP and ID card pages, and
# the mobile page again with 256 connections (its p99 latency: target under
# 50 ms). With SITES_BASELINE naming another chaxun-sites binary (an earlier
# build), that one is measured the same way in the same run, beside it.
# Writes OUT/sites_wrk.txt (each route's wrk output) and OUT/sites_summary.txt:
# requests per second and latency per route, each lookup's cost relative to
# the static page (static req/s / lookup req/s; target at most 1.5), whether
# it reaches 20,000 pages a second, the service's start time and resident
# memory beside the data files' total size, and the service's CPU time per
# request (user and system time over the requests answered: a figure that
# other load on the machine disturbs less than requests per second).
# Env: BUILD (a Release build dir with chaxun-sites), OUT (output dir),
#      CHAXUN_DATA_DIR (default <repository>/data),
#      WRK_ARGS (default "-t2 -c32 -d10s"), WRK_WIDE_ARGS (default
#      "-t2 -c256 -d10s"), SITES_BASELINE (optional).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
: "${BUILD:?BUILD must name a Release build dir}" "${OUT:?OUT must name an output dir}"
DATA="${CHAXUN_DATA_DIR:-$ROOT/data}"
WRK_ARGS="${WRK_ARGS:--t2 -c32 -d10s}"
WRK_WIDE_ARGS="${WRK_WIDE_ARGS:--t2 -c256 -d10s}"
SITES="$BUILD/service/server/chaxun-sites"
mkdir -p "$OUT"
command -v wrk > /dev/null || { echo "wrk.sh: wrk is missing (scripts/setup installs it)" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)"

source "$(dirname "$0")/sites_service.sh"
LOG="$(mktemp)"
trap 'stop_sites; rm -f "$LOG"' EXIT

# name | target
ROUTES=(
  "static|/"
  "mobile|/search.asp?action=mobile&mobile=1391234"
  "ip|/ips.asp?ip=114.114.114.114&action=2"
  "idcard|/idsearch/index.asp?action=idcard&userid=110101199003071233&B1=%B2%E9+%D1%AF"
)
# The data files: those the data directory's manifest lists (files left on
# disk that the service no longer reads do not count).
data_bytes=$(cd "$DATA" && awk '{print $2}' SHA256SUMS 2> /dev/null | xargs -r cat 2> /dev/null | wc -c)
: > "$OUT/sites_wrk.txt"
: > "$OUT/sites_start.txt"

# The service's user and system time so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$SERVICE_PID/stat"; }
TICKS_PER_SECOND=$(getconf CLK_TCK)

# measure BINARY PREFIX: starts BINARY, runs every route, appends to
# sites_wrk.txt (route names prefixed by PREFIX) and its start time and
# memory to sites_start.txt.
measure() {
  local binary="$1" prefix="$2" start_ms port rss_start rss_end entry name target status cpu_before
  # Start time: from the start of the process to its "listening on" line,
  # that is, with every data file loaded.
  SITES="$binary" start_sites "$DATA" "$LOG"
  start_ms=$START_MS
  port=$PORT
  rss_start=$(rss_kib)
  for entry in "${ROUTES[@]}" "mobile@c256|/search.asp?action=mobile&mobile=1391234"; do
    name="${entry%%|*}"
    target="${entry#*|}"
    status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$target")
    echo "== $prefix$name $target (status $status)" >> "$OUT/sites_wrk.txt"
    cpu_before=$(cpu_ticks)
    # shellcheck disable=SC2086
    if [ "$name" = "mobile@c256" ]; then
      wrk $WRK_WIDE_ARGS --latency "http://127.0.0.1:$port$target" >> "$OUT/sites_wrk.txt"
    else
      wrk $WRK_ARGS --latency "http://127.0.0.1:$port$target" >> "$OUT/sites_wrk.txt"
    fi
    echo "service CPU ticks: $(( $(cpu_ticks) - cpu_before ))" >> "$OUT/sites_wrk.txt"
  done
  rss_end=$(rss_kib)
  echo "$prefix $start_ms $rss_start $rss_end" >> "$OUT/sites_start.txt"
  stop_sites
}

measure "$SITES" ""
if [ -n "${SITES_BASELINE:-}" ]; then measure "$SITES_BASELINE" "old-"; fi

python3 - "$OUT/sites_wrk.txt" "$OUT/sites_start.txt" "$data_bytes" "$WRK_ARGS" "$WRK_WIDE_ARGS" "$TICKS_PER_SECOND" \
  > "$OUT/sites_summary.txt" <<'PY'
import re, sys
text, starts, data_bytes, wrk_args, wide_args, ticks_per_second = sys.argv[1:]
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
    socket_errors = re.search(r"Socket errors: (.*)", block)
    requests = int(re.search(r"(\d+) requests in", block).group(1))
    ticks = int(re.search(r"service CPU ticks: (-?\d+)", block).group(1))
    cpu_us = ticks / int(ticks_per_second) * 1e6 / max(requests, 1)
    runs.append((name, status, rps, ms(*avg.groups()), ms(*p99.groups()), errors.group(1) if errors else "0",
                 socket_errors.group(1) if socket_errors else "", cpu_us))
print(f"chaxun-sites under wrk {wrk_args} (rows @c256: {wide_args}), client and service on the same machine")
print(f"{'route':14} {'status':>6} {'req/s':>10} {'avg ms':>8} {'p99 ms':>8} {'CPU us/req':>10} {'cost vs static':>15} {'>= 20000/s':>11}")
for prefix in ("", "old-"):
    mine = [r for r in runs if r[0].startswith(prefix) and (prefix or not r[0].startswith("old-"))]
    if not mine:
        continue
    static = next(r for r in mine if r[0] == prefix + "static")
    for name, status, rps, avg, p99, errors, socket_errors, cpu_us in mine:
        served = status == "200" and errors == "0"
        lookup = name not in (prefix + "static",) and "@" not in name
        cost = f"{static[2] / rps:14.2f}x" if lookup and served else ""
        target = ("yes" if rps >= 20000 else "no") if lookup and served else ""
        note = "" if served else f"  (status {status}, {errors} answers not 2xx: not a lookup page, not judged)"
        if socket_errors:
            note += f"  (socket errors: {socket_errors})"
        print(f"{name:14} {status:>6} {rps:10.0f} {avg:8.3f} {p99:8.3f} {cpu_us:10.1f} {cost:>15} {target:>11}{note}")
print("targets: a lookup page costs at most 1.5x the static page; at least 20,000 lookup pages a second;"
      " p99 at 256 connections under 50 ms")
for line in open(starts):
    parts = line.split()
    prefix, start_ms, rss_start, rss_end = ("", *parts) if len(parts) == 3 else parts
    label = "this build" if not prefix else "baseline (SITES_BASELINE)"
    print(f"{label}: start time (process start to 'listening on', data loaded) {start_ms} ms;"
          f" resident memory {int(rss_start) / 1024:.1f} MiB after start, {int(rss_end) / 1024:.1f} MiB after the runs")
print(f"data files {int(data_bytes) / 2**20:.1f} MiB")
PY
cat "$OUT/sites_summary.txt"
