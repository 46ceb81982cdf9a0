# What the benchmarks of quorvel-codes do first, sourced by each with its
# arguments: the packages they need, the program to measure (the path given
# as the first argument, or else a Release build, as the package ships it,
# made in build-bench/), and a work folder that goes when the script ends.
# Sets root, binary and work.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/install_packages.sh" time mawk cmake ninja-build g++
if [ $# -gt 0 ]; then
  binary="$1"
else
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVEL_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target quorvel-codes >/dev/null
  binary="$root/build-bench/converter/quorvel-codes"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
