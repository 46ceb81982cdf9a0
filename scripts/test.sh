#!/usr/bin/env bash
# Installs what the tests need, builds QUORVEL twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in
# both builds, builds and checks the Debian package, builds the web page and
# drives it in headless Chromium, then fuzzes the picture loader for a
# bounded time.
#   FUZZ_SECONDS  how long the fuzzer runs (default 60; 0 skips it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install_packages.sh" \
  g++ cmake ninja-build pkg-config libsdl2-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev zlib1g-dev \
  clang clang-format libclang-rt-14-dev \
  xvfb xclip libx11-dev libxtst-dev

# Real GIF87a pictures from Debian packages, for the test against giflib.
"$root/scripts/fetch_test_gifs.sh"

status=0
echo "=== format ==="
# The style is in .clang-format; every C++ file must already follow it.
(cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror) || status=1

for kind in plain sanitize; do
  dir="$root/build"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCHMARKS=ON)
  if [ "$kind" = sanitize ]; then
    dir="$root/build-sanitize"
    flags=(-DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON)
  fi
  echo "=== $kind build ==="
  cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $kind tests ==="
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
done

echo "=== package ==="
# The Debian package, checked and started unpacked in a temporary root.
"$root/scripts/check_package.sh" "$root/build" || status=1

echo "=== web page ==="
# Packages of its own (emscripten, chromium) are installed by the script.
"$root/scripts/test_web.sh" "$root/build" || status=1

fuzz_seconds="${FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== fuzzing the picture loader for ${fuzz_seconds}s ==="
  "$root/scripts/fuzz_picture.sh" "$fuzz_seconds" || status=1
fi

exit "$status"
