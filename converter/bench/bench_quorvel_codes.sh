#!/usr/bin/env bash
# Items per second and peak memory of quorvel-codes on 1,000,000 mixed items
# from standard input: six- and eight-letter codes (some in lower case or
# with dashes) and raw codes at 8000-FFFF with and without a compare value
# (some with a '$' or '0x' prefix), four to a line, with comments.  Peak memory is also
# measured on ten times as many items and on one line of 64 MB, to show that
# it does not grow with the input.
# Without an argument it measures a Release build (as the package ships it)
# in build-bench/.
#   usage: converter/bench/bench_quorvel_codes.sh [PATH-TO-quorvel-codes]
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh" "$@"
items="$work/items.txt"

# A fixed pseudo-random sequence, so every run converts the same items.
mawk 'BEGIN {
  letters = "APZLGITYEOXUKSVN"; hex = "0123456789ABCDEF"; seed = 12345
  for (line = 0; line < 250000; ++line) {
    text = ""
    for (k = 0; k < 4; ++k) {
      seed = (seed * 1103515245 + 12345) % 2147483648
      kind = int(seed / 65536) % 8
      item = ""
      if (kind < 4) {
        n = (kind % 2 == 0) ? 6 : 8
        for (i = 0; i < n; ++i) {
          seed = (seed * 1103515245 + 12345) % 2147483648
          item = item substr(letters, int(seed / 65536) % 16 + 1, 1)
        }
        if (kind == 2) item = tolower(item)
        if (kind == 3) item = substr(item, 1, 4) "-" substr(item, 5)
      } else {
        seed = (seed * 1103515245 + 12345) % 2147483648
        r = int(seed / 256)
        # The address is in the PRG ROM (8000-FFFF): lower ones are RAM codes.
        for (i = 0; i < 4; ++i) { item = item substr(hex, (i ? r % 16 : 8 + r % 8) + 1, 1); r = int(r / 16) }
        if (kind >= 6) { item = item "?" substr(hex, r % 16 + 1, 1); r = int(r / 16); item = item substr(hex, r % 16 + 1, 1); r = int(r / 16) }
        item = item ":" substr(hex, r % 16 + 1, 1) substr(hex, int(r / 16) % 16 + 1, 1)
        if (kind == 5) item = "$" item
        if (kind == 7) item = "0x" tolower(item)
      }
      text = text (k == 0 ? "" : (k == 1 ? ", " : (k == 2 ? " + " : " "))) item
    }
    if (line % 10 == 0) text = text "  # a comment"
    print text
  }
}' > "$items"

count=$(tr -s ' ,+\n' '\n' < "$items" | grep -vc -e '^#' -e '^a$' -e '^comment$' -e '^$' || true)
echo "items: $count in $(stat -c %s "$items") bytes"
"$binary" < "$items" > /dev/null || { echo "bench: some items were refused"; exit 1; }

best=""
for run in 1 2 3 4 5 6 7 8 9 10; do
  start=$(date +%s%N)
  "$binary" < "$items" > /dev/null
  end=$(date +%s%N)
  ns=$((end - start))
  if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
done
echo "best of 10: $((best / 1000000)) ms, $((count * 1000000000 / best)) items/s"

# Peak resident memory in KB of the program reading standard input.
peak() {
  /usr/bin/time -f '%M' -o "$work/peak" "$binary" >/dev/null 2>&1 || true
  tail -1 "$work/peak"
}
echo "peak memory, 1M items: $(peak < "$items") KB"
echo "peak memory, 10M items through a pipe: $(
  for i in 1 2 3 4 5 6 7 8 9 10; do cat "$items"; done | peak) KB"
echo "peak memory, one line of 64 MB: $(
  head -c 67108864 /dev/zero | tr '\0' 'A' | peak) KB"
