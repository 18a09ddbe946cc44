#!/usr/bin/env bash
# Starts the development server with the plug-in on a DICOM folder (by default the generated demo
# study) in the foreground, and prints the viewer's URL once the server answers.
# Usage: run-demo.sh NATIVE_BUILD_DIR [PORT] [DICOM_DIR] [CONFIG_FILE]
set -euo pipefail

native=${1:?usage: run-demo.sh NATIVE_BUILD_DIR [PORT] [DICOM_DIR] [CONFIG_FILE]}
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

demo=0
if [ -z "$dicom" ]; then
  demo=1
  generator="$native/tools/KraleDemoStudyGenerator"
  [ -x "$generator" ] || fail "no demo study generator at $generator (run 'make build' first)"
  dicom="$root/demo-data/study"
  stamp="$root/demo-data/generator.sha256"
  summary="$root/demo-data/summary.json"
  # Regenerate whenever the generator was rebuilt differently: its bytes decide the study's.
  hash=$(sha256sum "$generator" | cut -d ' ' -f 1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$hash" ] || [ ! -f "$dicom/RTDOSE.dcm" ]; then
    echo "run-demo: generating the demo study into $dicom"
    mkdir -p "$root/demo-data"
    rm -rf "$dicom.partial"
    "$generator" --summary "$dicom.partial" >"$summary.partial"
    rm -rf "$dicom"
    mv "$dicom.partial" "$dicom"
    mv "$summary.partial" "$summary"
    echo "$hash" >"$stamp"
  fi
else
  [ -d "$dicom" ] || fail "DICOM folder '$dicom' does not exist"
  dicom=$(cd "$dicom" && pwd)
fi

if (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  fail "port $port is already in use; choose another with PORT=..."
fi

# The configuration handed to plug-ins: a JSON file, comments allowed.
config_args=()
if [ -n "$config" ]; then
  [ -f "$config" ] || fail "no configuration file at $config"
  config_args=(--config "$config")
fi
echo "run-demo: $(basename "$server") --port $port --dicom $dicom --plugin $plugin ${config_args[*]}"
"$server" --port "$port" --dicom "$dicom" --plugin "$plugin" "${config_args[@]}" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' INT TERM
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT

base="http://127.0.0.1:$port"
ready=0
for _ in $(seq 1 300); do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    wait "$server_pid" || fail "the development server stopped with status $?"
    fail "the development server stopped"
  fi
  if curl -s -o /dev/null "$base/krale-halvorin/index.html"; then
    ready=1
    break
  fi
  sleep 0.1
done
[ "$ready" = 1 ] || fail "the development server does not answer on port $port"

# The server's identifiers of the demo's CT series, dose and structure set, from their UIDs.
lookup() {
  curl -s -X POST --data-binary "$1" "$base/tools/lookup" |
    sed -n 's/.*"ID"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' | head -n 1
}
url="$base/krale-halvorin/index.html"
if [ "$demo" = 1 ]; then
  uid() { sed -n "/\"$1\"/,/SOPInstanceUID/p" "$summary" | sed -n "s/.*\"$2\": \"\([0-9.]*\)\".*/\1/p" | head -n 1; }
  ct=$(lookup "$(sed -n '/"CT"/,/Instances/p' "$summary" | sed -n 's/.*"SeriesInstanceUID": "\([0-9.]*\)".*/\1/p')")
  dose=$(lookup "$(uid RTDOSE SOPInstanceUID)")
  rtstruct=$(lookup "$(uid RTSTRUCT SOPInstanceUID)")
  if [ -n "$ct" ] && [ -n "$dose" ] && [ -n "$rtstruct" ]; then
    url="$url?ctseries=$ct&rtdose=$dose&rtstruct=$rtstruct"
  fi
fi

bar="================================================================================"
printf '\n%s\n  Krale Halvorin viewer:\n\n    %s\n\n  Explorer: %s/app/explorer.html\n  Stop with Ctrl-C.\n%s\n\n' \
  "$bar" "$url" "$base" "$bar"

wait "$server_pid"
