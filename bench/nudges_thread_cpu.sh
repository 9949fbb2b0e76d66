#!/usr/bin/env bash
# CPU of the thread tamsel-nudges in a running tamsel-sim over one real minute of a
# focus session, while the front app switches between an on-task app and a browser
# every few seconds. Prints the thread's time on the CPU in microseconds.
# Beside it, over the same time, an empty thread woken every second gives the
# floor that any one-second loop pays on this machine.
# Usage: bench/nudges_thread_cpu.sh [build dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-60}
sim=$build/src/app/tamsel-sim
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
mkdir -p "$dir/data"
cat > "$dir/data/state.json" <<'JSON'
{"settings": {"nudges": {"enabled": true, "checkin_min": 15, "drift_enabled": true,
 "drift_grace_sec": 60, "read_with_me": true, "read_label": "Read with me",
 "pause_when_sharing": true}}}
JSON
TAMSEL_DATA_DIR="$dir/data" HOME="$dir" TAMSEL_API_URL=http://127.0.0.1:9 "$sim" >"$dir/out" 2>"$dir/err" &
pid=$!
for _ in $(seq 50); do [ -s "$dir/out" ] && break; sleep 0.1; done
line=$(head -1 "$dir/out")
port=$(sed 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/' <<<"$line")
token=${line##*token=}
call() { curl -s -H "Authorization: Bearer $token" -d "$2" "http://127.0.0.1:$port$1"; }
id=$(call /invoke '{"cmd":"add_task","args":{"title":"Write report","est_minutes":240}}' |
     python3 -c 'import json,sys; print(json.load(sys.stdin)["ok"]["tasks"][0]["id"])')
call /invoke "{\"cmd\":\"start_focus\",\"args\":{\"task_id\":\"$id\",\"minutes\":240,\"block_distractions\":false}}" >/dev/null
call /control/front-app '{"name":"Xcode","bundle_id":"com.apple.dt.Xcode","pid":500,"browser_url":null}' >/dev/null
sleep 3
tid=$(grep -l '^tamsel-nudges$' /proc/$pid/task/*/comm | head -1 | cut -d/ -f5)
# Nanoseconds on the CPU, from the scheduler (exact, unlike the sampled clock ticks).
ran_ns() { awk '{print $1}' "/proc/$pid/task/$tid/schedstat"; }
before=$(ran_ns)
"$build/bench/wake_baseline" "$seconds" >"$dir/baseline" &
baseline=$!
start=$(date +%s)
while (( $(date +%s) - start < seconds )); do
  call /control/front-app '{"name":"Safari","bundle_id":"com.apple.Safari","pid":502,"browser_url":"https://github.com/x"}' >/dev/null
  sleep 2
  call /control/front-app '{"name":"Xcode","bundle_id":"com.apple.dt.Xcode","pid":500,"browser_url":null}' >/dev/null
  sleep 2
done
after=$(ran_ns)
wait "$baseline"
echo "tamsel-nudges CPU over ${seconds} s: $(( (after - before) / 1000 )) us"
cat "$dir/baseline"
