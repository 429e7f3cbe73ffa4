# Shared by the Google Benchmark run scripts: source it, then call
#   run_gbench NAME [PROGRAM]
# which runs PROGRAM (default $BUILD/bench/NAME/NAME_bench) with three
# repetitions and writes the aggregates to $OUT/NAME.json.
set -euo pipefail
: "${BUILD:?BUILD must name a Release build dir}" "${OUT:?OUT must name an output dir}"
mkdir -p "$OUT"

run_gbench() {
  local name="$1"
  local program="${2:-$BUILD/bench/$name/${name}_bench}"
  "$program" \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$OUT/$name.json" --benchmark_out_format=json
}
