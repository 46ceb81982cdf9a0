#!/usr/bin/env bash
# Installs what the web build needs, builds QUORVEL for a web page and serves
# it on this machine only: http://127.0.0.1:8000/ (another port with PORT).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${PORT:-8000}"

"$root/scripts/build_web.sh"
"$root/scripts/install_packages.sh" python3

cd "$root/build-web"
echo "QUORVEL is at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1
