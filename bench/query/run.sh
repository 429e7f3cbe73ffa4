#!/usr/bin/env bash
# chaxun-query against baselines in one run: look-up mode over 1,000,000 IPv4
# addresses and 1,000,000 mobile numbers (JSON Lines to /dev/null, one job),
# annotate mode over a 1 GiB access log beside `grep -oE` extracting the same
# addresses and `cat`, and resident memory on small and large input.
#   BUILD  build folder holding query/chaxun-query (bench/run sets it)
#   OUT    results folder; the summary goes to OUT/query_summary.txt
#   CHAXUN_DATA_DIR  the installed data
#   QUERY_BENCH_LINES (1000000), QUERY_BENCH_LOG_MIB (1024)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${BUILD:-$ROOT/build-bench}"
OUT="${OUT:-$ROOT/bench/out}"
LINES="${QUERY_BENCH_LINES:-1000000}"
LOG_MIB="${QUERY_BENCH_LOG_MIB:-1024}"
Q="$BUILD/query/chaxun-query"
[ -x "$Q" ] || cmake --build "$BUILD" --target chaxun-query -j2
DATA="${CHAXUN_DATA_DIR:-$ROOT/data}"
WORK="$OUT/query-inputs"
mkdir -p "$WORK"
SUMMARY="$OUT/query_summary.txt"

gen() { [ -s "$WORK/$3" ] || python3 "$ROOT/bench/query/gen.py" "$1" "$2" "$WORK/$3"; }
gen ips "$LINES" ips.txt
gen mobiles "$LINES" mobiles.txt
gen log "$LOG_MIB" access.log
gen log 64 access-small.log

# seconds and peak resident KiB of a shell command
measure() {
  # (a run with unanswered queries exits 1; its time still counts)
  /usr/bin/time -f "%e %M" -o "$WORK/time" bash -c "$1" > /dev/null || true
  tail -n 1 "$WORK/time"
}
# lines or MB per second
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }'; }

{
  echo "chaxun-query benchmark ($(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, data $DATA)"
  echo
  echo "look-up mode, JSON Lines to /dev/null, --jobs 1:"
  for input in ips mobiles; do
    read -r s kib < <(measure "'$Q' --data '$DATA' --format json --jobs 1 --input '$WORK/$input.txt' > /dev/null")
    read -r cs _ < <(measure "cat '$WORK/$input.txt' > /dev/null")
    if [ "$input" = mobiles ]; then kind=mobile; else kind=ip; fi
    read -r ks _ < <(measure "'$Q' --data '$DATA' --kind $kind --format json --jobs 1 --input '$WORK/$input.txt' > /dev/null")
    echo "  $LINES $input: ${s}s = $(rate "$LINES" "$s") lines/s (forced --kind: ${ks}s = $(rate "$LINES" "$ks") lines/s), peak RSS ${kib} KiB; cat ${cs}s"
  done
  read -r s _ < <(measure "'$Q' --data '$DATA' --format json --input '$WORK/ips.txt' > /dev/null")
  echo "  $LINES ips, --jobs $(nproc): ${s}s = $(rate "$LINES" "$s") lines/s"
  head -n 1000 "$WORK/ips.txt" > "$WORK/ips-1000.txt"
  read -r _ kib < <(measure "'$Q' --data '$DATA' --format json --jobs 1 --input '$WORK/ips-1000.txt' > /dev/null")
  echo "  peak RSS for 1,000 ips: ${kib} KiB (the mapped data files count)"
  echo
  bytes=$(stat -c %s "$WORK/access.log")
  mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
  echo "annotate mode, $mb MB access log (one IPv4 address per 180-byte line), to /dev/null:"
  read -r as akib < <(measure "'$Q' --data '$DATA' --annotate --jobs 1 < '$WORK/access.log' > /dev/null")
  # grep and cat write to a pipe: GNU grep stops at the first match when its
  # output is /dev/null, and cat to /dev/null need not copy at all.
  read -r gs _ < <(measure "grep -oE '([0-9]{1,3}\\.){3}[0-9]{1,3}' '$WORK/access.log' | wc -l")
  read -r cs _ < <(measure "cat '$WORK/access.log' | wc -l")
  read -r js _ < <(measure "'$Q' --data '$DATA' --annotate < '$WORK/access.log' > /dev/null")
  # The scanner alone: no data, so every address answers at once with nothing.
  mkdir -p "$WORK/no-data"
  read -r ns _ < <(measure "'$Q' --data '$WORK/no-data' --annotate --jobs 1 < '$WORK/access.log' > /dev/null 2>&1")
  read -r _ skib < <(measure "'$Q' --data '$DATA' --annotate --jobs 1 < '$WORK/access-small.log' > /dev/null")
  echo "  chaxun-query --annotate --jobs 1: ${as}s = $(rate "$mb" "$as") MB/s, peak RSS ${akib} KiB (64 MiB input: ${skib} KiB)"
  echo "  chaxun-query --annotate --jobs $(nproc): ${js}s = $(rate "$mb" "$js") MB/s"
  echo "  the scanner alone (no data installed), --jobs 1: ${ns}s = $(rate "$mb" "$ns") MB/s"
  echo "  grep -oE (addresses only): ${gs}s = $(rate "$mb" "$gs") MB/s; annotate/grep time ratio $(awk -v a="$as" -v g="$gs" 'BEGIN { printf "%.2f", a / g }')"
  echo "  cat | wc -l: ${cs}s"
} | tee "$SUMMARY"
