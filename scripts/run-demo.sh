#!/usr/bin/env bash
# Starts the development server with the plug-in on a DICOM folder (by default the generated demo
# study) in the foreground, and prints, once the server answers, the viewer URLs that the server
# itself found (one per complete study) in a framed banner.
# Usage: run-demo.sh [--check] NATIVE_BUILD_DIR [PORT] [DICOM_DIR] [CONFIG_FILE]
#   --check  only checks PORT, DICOM_DIR and CONFIG_FILE (before anything is built) and exits.
# KRALE_DEVSERVER_ARGS adds arguments to the server's command line (blank-separated).
set -euo pipefail

check_only=0
if [ "${1:-}" = "--check" ]; then
  check_only=1
  shift
fi
native=${1:?usage: run-demo.sh [--check] NATIVE_BUILD_DIR [PORT] [DICOM_DIR] [CONFIG_FILE]}
port=${2:-}
dicom=${3:-}
config=${4:-}
[ -n "$port" ] || port=8042
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -d "$native" ]; then native=$(cd "$native" && pwd); else native="$root/$native"; fi

fail() { echo "run-demo: $*" >&2; exit 1; }

if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  fail "PORT must be a number from 1 to 65535, not '$port'"
fi
if [ -n "$dicom" ]; then
  [ -d "$dicom" ] || fail "DICOM folder '$dicom' does not exist"
  dicom=$(cd "$dicom" && pwd)
fi
# The configuration handed to plug-ins: a JSON file, comments allowed.
config_args=()
if [ -n "$config" ]; then
  [ -f "$config" ] || fail "no configuration file at $config"
  config_args=(--config "$config")
fi
if (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  fail "port $port is already in use; choose another with PORT=..."
fi
[ "$check_only" = 0 ] || exit 0

# The development server's executable and the plug-in, as the native build lays them out.
server=""
for candidate in "$native"/devserver/KraleDevServer "$native"/devserver/*; do
  if [ -f "$candidate" ] && [ -x "$candidate" ]; then
    case "$(basename "$candidate")" in *Tests | *Benchmarks | *.so) continue ;; esac
    server=$candidate
    break
  fi
done
[ -n "$server" ] || fail "no development server in $native/devserver (run 'make build' first)"

plugin=$(find "$native/plugin" -maxdepth 2 -name 'libKraleHalvorin*.so' -type f 2>/dev/null | sort | head -n 1)
[ -n "$plugin" ] || fail "no plug-in (libKraleHalvorin*.so) in $native/plugin (run 'make build' first)"

if [ -z "$dicom" ]; then
  generator="$native/tools/KraleDemoStudyGenerator"
  [ -x "$generator" ] || fail "no demo study generator at $generator (run 'make build' first)"
  dicom="$root/demo-data/study"
  stamp="$root/demo-data/generator.sha256"
  # Regenerate whenever the generator was rebuilt differently: its bytes decide the study's.
  hash=$(sha256sum "$generator" | cut -d ' ' -f 1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$hash" ] || [ ! -f "$dicom/RTDOSE.dcm" ]; then
    echo "run-demo: generating the demo study into $dicom"
    mkdir -p "$root/demo-data"
    rm -rf "$dicom.partial"
    "$generator" --summary "$dicom.partial" >"$root/demo-data/summary.json.partial"
    rm -rf "$dicom"
    mv "$dicom.partial" "$dicom"
    mv "$root/demo-data/summary.json.partial" "$root/demo-data/summary.json"
    echo "$hash" >"$stamp"
  fi
fi

# The server's output goes to the terminal and to a log, which says when it listens, which viewer
# URLs it found and whether a plug-in refused to start.
log=$(mktemp)
read -r -a extra <<<"${KRALE_DEVSERVER_ARGS:-}"
echo "run-demo: $(basename "$server") --port $port --dicom $dicom --plugin $plugin" \
  "${config_args[*]} ${extra[*]}"
"$server" --port "$port" --dicom "$dicom" --plugin "$plugin" "${config_args[@]}" "${extra[@]}" \
  > >(tee "$log") 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' INT TERM
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -f "$log"' EXIT

ready=0
for _ in $(seq 1 600); do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    wait "$server_pid" || fail "the development server stopped with status $?"
    fail "the development server stopped"
  fi
  if grep -q '^KraleDevServer listening on ' "$log"; then
    ready=1
    break
  fi
  sleep 0.1
done
[ "$ready" = 1 ] || fail "the development server does not answer on port $port"

base="http://127.0.0.1:$port"
bar="================================================================================"
if grep -q '^Plug-in failure: ' "$log"; then
  {
    printf '\n%s\n  The viewer cannot start: the plug-in refused to start.\n\n' "$bar"
    sed -n 's/^Plug-in failure: /  /p' "$log"
    printf '\n  See the server log above for the reason.\n%s\n\n' "$bar"
  } >&2
  exit 1
fi

{
  printf '\n%s\n' "$bar"
  if grep -q '^Viewer: ' "$log"; then
    printf '  Krale Halvorin viewer, one URL per study:\n\n'
    # "Viewer: URL (description)": the description above its URL.
    sed -n 's/^Viewer: \([^ ]*\) (\(.*\))$/    \2\n      \1\n/p' "$log"
  else
    printf '  %s holds no complete study: the viewer needs a CT series, an RT dose\n' "$dicom"
    printf '  and an RT structure set in one study. The explorer shows what it holds.\n\n'
  fi
  printf '  Explorer: %s/app/explorer.html\n  Stop with Ctrl-C.\n%s\n\n' "$base" "$bar"
}

wait "$server_pid"
