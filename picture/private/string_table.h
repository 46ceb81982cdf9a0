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

// The length field of a string that is not fixed: its pixels must be
// unwound through the prefixes, as they can change while the table fills.
// Such a length stays above every real one as strings are built on it, so
// that it never fits on a row and the decoder's fast path passes it by.
inline constexpr unsigned kNotFixed = 0x8000;

struct Entry {
  // Fixed strings of up to 8 pixels: the string, first pixel in the lowest
  // byte, and the bytes after it hold the fill colour.  Longer strings, and
  // strings not fixed: their last 8 pixels (as far as known), the last one,
  // the suffix, in the highest byte.
  std::uint64_t pixels;
  // The length (or kNotFixed and more) in bits 0-15; the first pixel in bits
  // 16-23; the prefix code in bits 32-47; the link in bits 48-63, for
  // strings longer than 8 the code of their first ((length - 1) & ~7)
  // pixels, a multiple of 8.
  std::uint64_t fields;

  unsigned length() const { return fields & 0xFFFF; }
  bool fixed() const { return length() < kNotFixed; }
  std::uint8_t first() const { return static_cast<std::uint8_t>(fields >> 16); }
  unsigned prefix() const { return (fields >> 32) & 0xFFFF; }
  unsigned link() const { return fields >> 48; }
  // The table's suffix pixel (its low 8 bits).
  std::uint8_t suffix() const {
    const unsigned n = length();
    const unsigned at = n - 1 < 8 ? n - 1 : 7;
    return static_cast<std::uint8_t>(pixels >> (8 * at));
  }

  void SetNotFixed() { fields = (fields & ~std::uint64_t{0xFFFF}) | kNotFixed; }
  void SetFirst(std::uint8_t pixel) {
    fields = (fields & ~(std::uint64_t{0xFF} << 16)) | std::uint64_t{pixel}
                                                           << 16;
  }
};
static_assert(sizeof(Entry) == 16);

QUORVEL_ALWAYS_INLINE void Store8(std::uint8_t* to, std::uint64_t bytes) {
  std::memcpy(to, &bytes, sizeof bytes);
}

// The one-pixel string of a code below the first free code; `fill` is the
// fill colour in every byte.
inline Entry RootEntry(int code, std::uint64_t fill) {
  const auto pixel = static_cast<std::uint8_t>(code);
  return {(fill & ~std::uint64_t{0xFF}) | pixel,
          1 | std::uint64_t{pixel} << 16};
}

// The entry for the string of `previousCode` (whose entry is `previous`)
// followed by `pixel`.  `fillByte` is the fill colour.
QUORVEL_ALWAYS_INLINE Entry Extend(const Entry& previous,
                                   std::uint64_t previousCode,
                                   std::uint64_t pixel,
                                   std::uint64_t fillByte) {
  const std::uint64_t length = previous.length();
  // Up to 8 pixels the new one replaces the fill byte after the string;
  // from 9 on, and for strings not fixed, the last eight move down by one.
  const bool slide = length - 1 >= 7;
  const std::uint64_t kept = previous.pixels >> (slide ? 8 : 0);
  const std::uint64_t replaced = slide ? 0 : fillByte;
  const std::uint64_t at = slide ? 56 : 8 * length;
  Entry e;
  e.pixels = kept ^ (replaced ^ pixel) << at;
  std::uint64_t fields =
      (previous.fields & ~(std::uint64_t{0xFFFF} << 32)) | previousCode << 32;
  // A string of 8, 16, ... pixels is the link of the strings built on it.
  if (length % 8 == 0)
    fields = (fields & ~(std::uint64_t{0xFFFF} << 48)) | previousCode << 48;
  e.fields = fields + 1;
  return e;
}

// Writes the fixed string of `e` to `out`: exactly its pixels when it is
// longer than 8, else 8 bytes, the string and then the fill colour.
QUORVEL_ALWAYS_INLINE void WriteString(std::uint8_t* out, const Entry* table,
                                       const Entry& e) {
  const std::size_t length = e.length();
  if (length <= 8) [[likely]] {
    Store8(out, e.pixels);
    return;
  }
  // The last 8 pixels, then 8 at a time from the links, back to the start.
  Store8(out + length - 8, e.pixels);
  std::size_t end = (length - 1) & ~std::size_t{7};
  unsigned link = e.link();
  while (end > 0) {
    const Entry& shorter = table[link];
    end -= 8;
    Store8(out + end, shorter.pixels);
    link = shorter.link();
  }
}

}  // namespace picture::detail
