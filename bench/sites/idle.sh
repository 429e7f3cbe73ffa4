#!/usr/bin/env bash
# chaxun-sites with many idle connections: starts the service on a free port
# of 127.0.0.1, measures the time to answer a lookup page (each on a new
# connection) with no other connections, then again while IDLE connections
# are held open (half silent, half trickling a request head one byte at a
# time). Target: under 50 ms at the 99th percentile with 10,000 held.
# Writes OUT/sites_idle_summary.txt.
# Env: BUILD (a Release build dir with chaxun-sites), OUT (output dir),
#      CHAXUN_DATA_DIR (default <repository>/data), IDLE (default 10000).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
: "${BUILD:?BUILD must name a Release build dir}" "${OUT:?OUT must name an output dir}"
DATA="${CHAXUN_DATA_DIR:-$ROOT/data}"
IDLE="${IDLE:-10000}"
SITES="$BUILD/service/server/chaxun-sites"
mkdir -p "$OUT"
# Both the service and the client hold IDLE descriptors.
ulimit -n "$(ulimit -Hn)"
if [ "$(ulimit -n)" != unlimited ] && [ "$(ulimit -n)" -lt $((IDLE + 200)) ]; then
  echo "idle.sh: the descriptor limit $(ulimit -n) is below $((IDLE + 200)); set IDLE lower" >&2
  exit 1
fi

source "$(dirname "$0")/sites_service.sh"
LOG="$(mktemp)"
cleanup() {
  stop_sites
  rm -f "$LOG"
}
trap cleanup EXIT
start_sites "$DATA" "$LOG"

python3 - "$PORT" "$IDLE" "$SERVICE_PID" > "$OUT/sites_idle_summary.txt" <<'PY'
import socket, sys, time
port, idle, pid = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
TARGET = b"GET /search.asp?action=mobile&mobile=1391234 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
HEAD = b"GET /search.asp?action=mobile&mobile=1391234 HTTP/1.1\r\nHost: 127.0.0.1\r\n"

def rss_mib():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0

def one_request():
    start = time.perf_counter()
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(TARGET)
    data = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    s.close()
    elapsed = (time.perf_counter() - start) * 1000
    return elapsed, data.startswith(b"HTTP/1.1 200 ")

def measure(count, between=None):
    times, failed = [], 0
    for i in range(count):
        if between and i == count // 2:
            between()
        ms, ok = one_request()
        times.append(ms)
        failed += 0 if ok else 1
    times.sort()
    pick = lambda q: times[min(len(times) - 1, int(q * len(times)))]
    return pick(0.5), pick(0.99), times[-1], failed

def open_count(conns):
    alive = 0
    for s in conns:
        try:
            s.setblocking(False)
            if s.recv(1, socket.MSG_PEEK) == b"":
                continue
            alive += 1  # bytes waiting: an answer to a half head would be a fault; counted as open
        except BlockingIOError:
            alive += 1
        except OSError:
            pass
    return alive

base = measure(200)
rss_before = rss_mib()
conns = []
start = time.perf_counter()
for i in range(idle):
    conns.append(socket.create_connection(("127.0.0.1", port)))
opened_s = time.perf_counter() - start
tricklers = conns[1::2]
sent = [0]
def trickle():
    for s in tricklers:
        try:
            s.send(HEAD[sent[0]:sent[0] + 1])
        except OSError:
            pass
    sent[0] += 1
trickle()
held = measure(200, between=trickle)
still_open = open_count(conns)
rss_held = rss_mib()
print(f"chaxun-sites with idle connections: a lookup page, each on a new connection, 200 requests per row")
print(f"{'connections held':>18} {'p50 ms':>8} {'p99 ms':>8} {'max ms':>8} {'failed':>7}")
print(f"{0:>18} {base[0]:8.2f} {base[1]:8.2f} {base[2]:8.2f} {base[3]:>7}")
print(f"{idle:>18} {held[0]:8.2f} {held[1]:8.2f} {held[2]:8.2f} {held[3]:>7}")
print(f"held connections: {idle} opened in {opened_s:.2f} s (half silent, half trickling a head); "
      f"{still_open} still open after the measurement")
print(f"target: p99 under 50 ms with {idle} held -> {'met' if held[1] < 50 and held[3] == 0 else 'NOT met'}")
print(f"service resident memory: {rss_before:.1f} MiB before, {rss_held:.1f} MiB with the connections held")
PY
cat "$OUT/sites_idle_summary.txt"
