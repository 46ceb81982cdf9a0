#!/usr/bin/env bash
# Throughput and peak memory of quorvel-codes converting a generated
# RetroArch cheat file of 50,000 cheats into each cheat-file format (--to),
# and into converted items (no --to).  The cheats are like those of the
# public NES cheat databases: a description of a few words, one to three
# codes joined by '+', about half of them RAM codes, the rest six- and
# eight-letter codes and a few raw ROM codes, some cheats off.
# MB/s is the size of the input over the best of five runs; what a format
# cannot hold (the off state in a list) and, without --to, every RAM code
# is reported on standard error, which goes to a file of its own.  The whole file
# and its cheats are held in memory (RetroArch's header needs the count).
# Without an argument it measures a Release build in build-bench/.
#   usage: converter/bench/bench_cheat_files.sh [PATH-TO-quorvel-codes]
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh" "$@"
cheats="$work/cheats.cht"

# A fixed pseudo-random sequence, so every run converts the same file.
mawk 'BEGIN {
  letters = "APZLGITYEOXUKSVN"; hex = "0123456789ABCDEF"; seed = 4242
  split("Infinite lives energy time money ammo jump higher start with more " \
        "coins keys power shots invincible level select faster enemies", words, " ")
  count = 50000
  print "cheats = " count
  print ""
  for (i = 0; i < count; ++i) {
    seed = (seed * 1103515245 + 12345) % 2147483648
    n = 2 + int(seed / 65536) % 5
    desc = ""
    for (w = 0; w < n; ++w) {
      seed = (seed * 1103515245 + 12345) % 2147483648
      desc = desc (w ? " " : "") words[int(seed / 65536) % 20 + 1]
    }
    seed = (seed * 1103515245 + 12345) % 2147483648
    codes = 1 + int(seed / 65536) % 3
    code = ""
    for (c = 0; c < codes; ++c) {
      seed = (seed * 1103515245 + 12345) % 2147483648
      kind = int(seed / 65536) % 10
      item = ""
      if (kind < 5) {
        seed = (seed * 1103515245 + 12345) % 2147483648
        r = int(seed / 256)
        item = "0" substr(hex, r % 8 + 1, 1) substr(hex, int(r / 8) % 16 + 1, 1) \
               substr(hex, int(r / 128) % 16 + 1, 1) ":" \
               substr(hex, int(r / 2048) % 16 + 1, 1) substr(hex, int(r / 32768) % 16 + 1, 1)
      } else if (kind < 9) {
        len = kind < 7 ? 6 : 8
        for (k = 0; k < len; ++k) {
          seed = (seed * 1103515245 + 12345) % 2147483648
          item = item substr(letters, int(seed / 65536) % 16 + 1, 1)
        }
      } else {
        seed = (seed * 1103515245 + 12345) % 2147483648
        r = int(seed / 256)
        item = substr(hex, 9 + r % 8, 1) substr(hex, int(r / 8) % 16 + 1, 1) \
               substr(hex, int(r / 128) % 16 + 1, 1) substr(hex, int(r / 2048) % 16 + 1, 1) \
               ":" substr(hex, int(r / 32768) % 16 + 1, 1) substr(hex, int(r / 524288) % 16 + 1, 1)
      }
      code = code (c ? "+" : "") item
    }
    seed = (seed * 1103515245 + 12345) % 2147483648
    print "cheat" i "_desc = \"" desc "\""
    print "cheat" i "_code = \"" code "\""
    print "cheat" i "_enable = " (int(seed / 65536) % 4 ? "false" : "true")
    print ""
  }
}' > "$cheats"
bytes=$(stat -c %s "$cheats")
echo "input: 50000 cheats, $bytes bytes"

# Best of five runs in ns, and peak resident memory in KB.
measure() {
  local best=""
  for run in 1 2 3 4 5; do
    local start end ns
    start=$(date +%s%N)
    "$binary" "$@" --input="$cheats" >/dev/null 2>"$work/err" || true
    end=$(date +%s%N)
    ns=$((end - start))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  /usr/bin/time -f '%M' -o "$work/peak" "$binary" "$@" --input="$cheats" \
    >/dev/null 2>"$work/err" || true
  local mbs=$((bytes * 1000000 / best))
  printf '%-12s %6d ms  %4d.%03d MB/s  peak %6d KB  %6d lines reported\n' \
    "${1:-items}" $((best / 1000000)) $((mbs / 1000)) $((mbs % 1000)) \
    "$(tail -1 "$work/peak")" "$(wc -l < "$work/err")"
}
for format in retroarch fceux nestopia bizhawk mesen2 list; do
  measure --to="$format"
done
measure
