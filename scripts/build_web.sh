#!/usr/bin/env bash
# Builds QUORVEL for a web page with Debian's emscripten, into build-web/:
# quorvel.html, quorvel.js and quorvel.wasm, the splash picture embedded.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install_packages.sh" emscripten cmake ninja-build

# Debian's emscripten runs its JavaScript tools with node, which finds the
# acorn parser among Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S "$root" -B "$root/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-web" --target quorvel
