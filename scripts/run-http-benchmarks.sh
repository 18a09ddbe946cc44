#!/usr/bin/env bash
# HTTP figures of the development server with the plug-in: requests per second, latency, errors
# and timeouts (2 s) of the viewer's page and module with 16 and 64 concurrent keep-alive clients
# (wrk), next to nginx serving the same bytes on loopback in the same run, also while 32 more
# clients trickle their request headers; then the time to answer the CT loader's two heaviest requests on the
# demo study. Every load is bounded in time and aimed at 127.0.0.1 only.
# Usage: run-http-benchmarks.sh NATIVE_BUILD_DIR
set -euo pipefail

native=${1:?usage: run-http-benchmarks.sh NATIVE_BUILD_DIR}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -d "$native" ]; then native=$(cd "$native" && pwd); else native="$root/$native"; fi
duration=${KRALE_BENCH_DURATION:-5s}
connections=16
threads=4

skip() { echo "== HTTP benchmarks: skipped ($*)"; exit 0; }

server="$native/devserver/KraleDevServer"
plugin=$(find "$native/plugin" -maxdepth 2 -name 'libKraleHalvorin*.so' -type f 2>/dev/null | sort | head -n 1)
generator="$native/tools/KraleDemoStudyGenerator"
[ -x "$server" ] || skip "no development server at $server"
[ -n "$plugin" ] || skip "no plug-in in $native/plugin"
[ -x "$generator" ] || skip "no demo study generator at $generator"
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/krale-bench-XXXXXX")
server_pid=""
nginx_pid=""
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  local port
  for _ in $(seq 1 100); do
    port=$((20000 + RANDOM % 30000))
    if ! (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "run-http-benchmarks: no free port" >&2
  exit 1
}

wait_http() {
  for _ in $(seq 1 300); do
    if curl -s -o /dev/null "$1"; then return 0; fi
    sleep 0.1
  done
  echo "run-http-benchmarks: nothing answers $1" >&2
  exit 1
}

"$generator" --summary "$work/study" >"$work/summary.json" 2>/dev/null

server_port=$(free_port)
"$server" --port "$server_port" --dicom "$work/study" --plugin "$plugin" >"$work/server.log" 2>&1 &
server_pid=$!
base="http://127.0.0.1:$server_port"
wait_http "$base/krale-halvorin/index.html"

# nginx serves the very bytes that the plug-in serves.
mkdir -p "$work/www/krale-halvorin" "$work/nginx"
for file in index.html HalvorinWasm.js HalvorinWasm.wasm; do
  curl -sf -o "$work/www/krale-halvorin/$file" "$base/krale-halvorin/$file"
done
# Run as root, nginx's workers drop to an unprivileged user, which must be able to read the files.
chmod 755 "$work"
chmod -R a+rX "$work/www"
nginx_port=$(free_port)
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  types { text/html html; application/javascript js; application/wasm wasm; }
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>>"$work/nginx/error.log" &
nginx_pid=$!
wait_http "http://127.0.0.1:$nginx_port/krale-halvorin/index.html"

# One wrk run: prints "requests/s  p50  p99  errors  timeouts" for a URL (then a label, then wrk's
# own options); errors are failed connections, reads and writes plus answers outside 2xx and 3xx.
measure() {
  local url=$1 label=$2
  shift 2
  wrk -t"$threads" -c"$connections" -d"$duration" --timeout 2s --latency "$@" "$url" \
    >"$work/wrk.txt" 2>&1 || true
  local rps p50 p99 errors timeouts
  rps=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")
  p50=$(awk '$1 == "50%" {print $2}' "$work/wrk.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")
  errors=$(awk '/Socket errors/ {gsub(",", ""); e += $4 + $6 + $8} /Non-2xx/ {e += $NF}
                END {print e + 0}' "$work/wrk.txt")
  timeouts=$(awk '/Socket errors/ {print $NF + 0; found = 1} END {if (!found) print 0}' "$work/wrk.txt")
  printf '%-12s %12s %10s %10s %8s %9s\n' "$label" "${rps:-?}" "${p50:-?}" "${p99:-?}" "$errors" \
    "$timeouts"
}

for connections in 16 64; do
  echo "== HTTP: $connections keep-alive connections, $threads wrk threads, $duration each, loopback"
  printf '%-12s %12s %10s %10s %8s %9s\n' "server" "requests/s" "p50" "p99" "errors" "timeouts"
  for file in index.html HalvorinWasm.wasm; do
    size=$(stat -c %s "$work/www/krale-halvorin/$file")
    echo "-- /krale-halvorin/$file ($size bytes)"
    measure "$base/krale-halvorin/$file" "devserver"
    measure "http://127.0.0.1:$nginx_port/krale-halvorin/$file" "nginx"
  done
done

# Slow clients beside the 64: each of 32 connections sends a request header one byte every half
# second (and never finishes it within the run), as a slow-loris attack does.
trickle() {
  local port=$1 seconds=$2
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 0
  local header="GET /krale-halvorin/index.html HTTP/1.1"
  for ((i = 0; i < seconds * 2 && i < ${#header}; i++)); do
    printf '%s' "${header:i:1}" >&3 2>/dev/null || return 0
    sleep 0.5
  done
}
trickle_seconds=$(( ${duration%s} + 2 ))
for label in devserver nginx; do
  port=$server_port
  [ "$label" = devserver ] || port=$nginx_port
  trickle_pids=()
  for _ in $(seq 1 32); do
    trickle "$port" "$trickle_seconds" &
    trickle_pids+=($!)
  done
  [ "$label" = nginx ] || {
    echo "== HTTP: 64 keep-alive connections while 32 more trickle their request headers"
    printf '%-12s %12s %10s %10s %8s %9s\n' "server" "requests/s" "p50" "p99" "errors" "timeouts"
  }
  sleep 1
  if [ "$label" = devserver ]; then
    measure "$base/krale-halvorin/index.html" "devserver"
  else
    measure "http://127.0.0.1:$nginx_port/krale-halvorin/index.html" "nginx"
  fi
  kill "${trickle_pids[@]}" 2>/dev/null || true
  wait "${trickle_pids[@]}" 2>/dev/null || true
done
connections=16

# The CT loader's requests on the demo study: every slice's tags at once, and one exact slice.
lookup() {
  curl -s -X POST --data-binary "$1" "$base/tools/lookup" |
    sed -n 's/.*"ID"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' | head -n 1
}
series_uid=$(sed -n '/"CT"/,/Instances/p' "$work/summary.json" | sed -n 's/.*"SeriesInstanceUID": "\([0-9.]*\)".*/\1/p')
slice_uid=$(sed -n 's/.*"InstanceNumber": 46,.*"SOPInstanceUID": "\([0-9.]*\)".*/\1/p' "$work/summary.json")
series_id=$(lookup "$series_uid")
slice_id=$(lookup "$slice_uid")
if [ -z "$series_id" ] || [ -z "$slice_id" ]; then
  echo "run-http-benchmarks: the server does not know the demo study's UIDs" >&2
  exit 1
fi

# Prints the first answer's time and the median and best of 20 more, in milliseconds.
time_requests() {
  local label=$1
  shift
  local times=()
  for _ in $(seq 1 21); do
    times+=("$(curl -s -o "$work/answer" -w '%{time_total}' "$@")")
  done
  local bytes
  bytes=$(stat -c %s "$work/answer")
  printf '%s\n' "${times[@]:1}" | sort -n >"$work/times.txt"
  awk -v label="$label" -v first="${times[0]}" -v bytes="$bytes" '
    { t[NR] = $1 * 1000 }
    END { printf "%-34s first %8.2f ms   median %8.2f ms   best %8.2f ms   (%d bytes)\n",
          label, first * 1000, t[int((NR + 1) / 2)], t[1], bytes }' "$work/times.txt"
}

echo "== DICOM routes on the demo CT (120 slices of 512 x 512), one client"
time_requests "/series/{id}/instances-tags" "$base/series/$series_id/instances-tags"
time_requests "/instances/{id}/image-uint16 (PAM)" -H "Accept: image/x-portable-arbitrarymap" \
  "$base/instances/$slice_id/image-uint16"
echo "-- the same exact slice with $connections connections"
printf '%-12s %12s %10s %10s %8s %9s\n' "server" "requests/s" "p50" "p99" "errors" "timeouts"
cat >"$work/pam.lua" <<'LUA'
wrk.headers["Accept"] = "image/x-portable-arbitrarymap"
LUA
measure "$base/instances/$slice_id/image-uint16" "devserver" -s "$work/pam.lua"
