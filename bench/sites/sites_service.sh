# Shared by the scripts that start chaxun-sites for a measurement: source it
# (with SITES naming the program), then
#   start_sites DIR LOG   starts it on a free port of 127.0.0.1 with the data
#                         of DIR, its output in LOG, and waits for "listening
#                         on": sets SERVICE_PID, PORT and START_MS (process
#                         start to that line, every file loaded)
#   stop_sites            ends it (also safe when none runs)
#   rss_kib               its VmRSS in KiB
#   loaded_bytes DIR LOG  the total size of the files of DIR that the start-up
#                         report in LOG names as loaded (files left on disk
#                         that the service does not read do not count)
SERVICE_PID=""

start_sites() {
  local dir="$1" log="$2" start_ns
  start_ns=$(date +%s%N)
  "$SITES" --listen 127.0.0.1:0 --data "$dir" > "$log" 2>&1 &
  SERVICE_PID=$!
  PORT=""
  # The whole line, port and line end included (it may be written in parts).
  until [ -n "$PORT" ]; do
    kill -0 "$SERVICE_PID" 2> /dev/null || { cat "$log" >&2; echo "chaxun-sites did not start" >&2; exit 1; }
    sleep 0.005
    PORT="$(sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$log")"
  done
  START_MS=$(( ($(date +%s%N) - start_ns) / 1000000 ))
}

stop_sites() {
  if [ -n "$SERVICE_PID" ]; then kill -TERM "$SERVICE_PID" 2> /dev/null || true; wait "$SERVICE_PID" 2> /dev/null || true; fi
  SERVICE_PID=""
}

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$SERVICE_PID/status"; }

loaded_bytes() {
  local dir="$1" log="$2" bytes=0 name
  for name in $(sed -n 's/^  \([^ :]*\): .*/\1/p' "$log" | sort -u); do
    if ! grep -q "^  $name: not installed" "$log" && [ -f "$dir/$name" ]; then
      bytes=$(( bytes + $(stat -L -c %s "$dir/$name") ))
    fi
  done
  echo "$bytes"
}
