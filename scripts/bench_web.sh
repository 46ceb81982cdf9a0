#!/usr/bin/env bash
# Benchmark of the web page (not a test): gzipped size of quorvel.wasm and
# quorvel.js, load to splash on 127.0.0.1, and the renderer's CPU at the menu.
#   scripts/bench_web.sh [LOADS] [IDLE_SECONDS]    (defaults 10 and 30)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install_packages.sh" chromium
command -v npm >/dev/null || "$root/scripts/install_packages.sh" npm
"$root/scripts/build_web.sh" >/dev/null
cd "$root/web/tests"
npm ci --no-audit --no-fund --loglevel=error
QUORVEL_WEB_BUILD="$root/build-web" CHROMIUM="${CHROMIUM:-$(command -v chromium)}" \
  node bench.mjs "$@"
