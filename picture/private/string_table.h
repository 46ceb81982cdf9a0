// The LZW string table of the raster decoder (picture-internal).
//
// Each entry holds what the table defines, the prefix code and the suffix
// pixel, and beside them the string they spell when that string is fixed:
// its length, its first pixel, a link to a shorter string of the chain and
// eight pixels.  A new entry is the previous code's entry with a few fields
// changed, and a fixed string is written with one eight-byte store per
// eight pixels, so the chain of prefixes is walked only for the strings that
// are not fixed (see README.md beside this folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#define QUORVEL_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace picture::detail {

// Codes are at most 12 bits wide.
inline constexpr int kTableSize = 4096;
inline constexpr int kMaxCodeWidth = 12;

// A string's length when it is not fixed: its pixels must be unwound through
// the prefixes, as they can change while the table fills.
inline constexpr std::uint16_t kNotFixed = 0;

struct Entry {
  // Strings of up to 8 pixels: the string, first pixel in the lowest byte,
  // and the bytes after it hold the fill colour.  Longer strings: their last
  // 8 pixels, the last one in the highest byte.
  std::uint64_t pixels;
  std::uint16_t prefix;  // the table's prefix code
  // For strings longer than 8: the code of the string's first
  // ((length - 1) & ~7) pixels, a multiple of 8.
  std::uint16_t link;
  std::uint16_t length;  // kNotFixed, or the string's length
  std::uint8_t first;    // the string's first pixel
  std::uint8_t suffix;   // the table's suffix pixel (its low 8 bits)
};
static_assert(sizeof(Entry) == 16);

QUORVEL_ALWAYS_INLINE void Store8(std::uint8_t* to, std::uint64_t bytes) {
  std::memcpy(to, &bytes, sizeof bytes);
}

// The one-pixel string of a code below the first free code.
inline Entry RootEntry(int code, std::uint64_t fill) {
  const auto pixel = static_cast<std::uint8_t>(code);
  Entry e{};
  e.pixels = (fill & ~std::uint64_t{0xFF}) | pixel;
  e.length = 1;
  e.first = pixel;
  e.suffix = pixel;
  return e;
}

// The entry for the string of `previousCode` (whose entry is `previous`)
// followed by `pixel`.  `fill` is the fill colour in every byte.
QUORVEL_ALWAYS_INLINE Entry Extend(const Entry& previous, int previousCode,
                                   std::uint8_t pixel, std::uint64_t fill) {
  Entry e = previous;
  const unsigned length = previous.length;
  // Up to 8 pixels the new one replaces a fill byte; from 9 on the last
  // eight move down by one.
  const std::uint64_t grown = previous.pixels ^ ((fill ^ pixel) & 0xFF)
                                                    << (8 * length & 63);
  const std::uint64_t slid = previous.pixels >> 8 | std::uint64_t{pixel} << 56;
  e.pixels = length < 8 ? grown : slid;
  e.prefix = static_cast<std::uint16_t>(previousCode);
  // A string of 8, 16, ... pixels is the link of the strings built on it.
  if (length % 8 == 0) e.link = static_cast<std::uint16_t>(previousCode);
  e.length = static_cast<std::uint16_t>(length + (length != kNotFixed));
  e.suffix = pixel;
  return e;
}

// Writes the fixed string of `e` to `out`: exactly its pixels when it is
// longer than 8, else 8 bytes, the string and then the fill colour.
QUORVEL_ALWAYS_INLINE void WriteString(std::uint8_t* out, const Entry* table,
                                       const Entry& e) {
  const std::size_t length = e.length;
  if (length <= 8) [[likely]] {
    Store8(out, e.pixels);
    return;
  }
  // The last 8 pixels, then 8 at a time from the links, back to the start.
  Store8(out + length - 8, e.pixels);
  std::size_t end = (length - 1) & ~std::size_t{7};
  std::uint16_t link = e.link;
  while (end > 0) {
    const Entry& shorter = table[link];
    end -= 8;
    Store8(out + end, shorter.pixels);
    link = shorter.link;
  }
}

}  // namespace picture::detail
