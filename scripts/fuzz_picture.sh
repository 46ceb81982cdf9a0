#!/usr/bin/env bash
# Builds the picture loader's libFuzzer target (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a number of seconds, seeded
# with the picture tests' fixture files, the bundled splash and the fetched
# real pictures when they are there.
#
#   scripts/fuzz_picture.sh [SECONDS]         (default 60)
#
# Extra libFuzzer options may follow the seconds.  The build goes to
# build-fuzz (or $QUORVEL_FUZZ_BUILD); the grown corpus stays in its
# picture-corpus folder, and a finding is written there as picture-crash-*.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${QUORVEL_FUZZ_BUILD:-$repo/build-fuzz}

cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  >/dev/null
ninja -C "$build" picture_fuzz picture_fuzz_seeds

seeds=$build/picture-seeds
corpus=$build/picture-corpus
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"
"$build/picture/fuzz/picture_fuzz_seeds" "$seeds"
cp "$repo/assets/vesk.gif" "$seeds/"
if compgen -G "$repo/.cache/test-gifs/*.gif" >/dev/null; then
  cp "$repo"/.cache/test-gifs/*.gif "$seeds/"
fi

"$build/picture/fuzz/picture_fuzz" "$corpus" "$seeds" \
  -max_total_time="$seconds" \
  -max_len=16384 \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -report_slow_units=1 \
  -print_final_stats=1 \
  -artifact_prefix="$build/picture-crash-" \
  "$@"
