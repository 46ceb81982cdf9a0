// The LZW string table of the raster decoder (picture-internal).
//
// Each entry holds what the table defines, the prefix code and the suffix
// pixel, and beside them the string they spell when that string is fixed:
// its length, its first pixel, a link to a shorter string of the chain,
// whether the pixels before its last chunk are one pixel repeated, and
// eight pixels.  A new entry is the previous code's entry with a few fields
// changed, and a fixed string is written with one eight-byte store per
// eight pixels, or stores of one pixel repeated, so the chain of prefixes
// is walked only for the strings that are not fixed (see
// picture/README.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "picture/private/constants.h"

namespace picture::detail {

// The length field of a string that is not fixed: its pixels must be
// unwound through the prefixes, as they can change while the table fills.
// Such a length stays above every real one as strings are built on it, so
// that it never fits on a row and the decoder's fast path passes it by.
inline constexpr unsigned kNotFixed = 0x8000;

struct Entry {
  // The string's last chunk: its pixels from the last multiple of 8 below
  // its length on (1 to 8 of them), first one in the lowest byte, and the
  // fill colour in the bytes after them.  A string of up to 8 pixels is its
  // own last chunk.
  std::uint64_t pixels;
  // Bits 0-11: the prefix code.  Bit 12: whether the string's pixels
  // before its last chunk are all its first pixel (also when there are
  // none).  Bits 16-31: the length field, the length or kNotFixed and more.
  // Bits 32-39: the first pixel.  Bits 40-51: the link, for a string longer
  // than 8, the code of the string made of its pixels before the last chunk
  // (whose own last chunk is full).
  std::uint64_t fields;

  unsigned lengthField() const { return (fields >> 16) & 0xFFFF; }
  unsigned length() const { return lengthField(); }
  bool fixed() const { return length() < kNotFixed; }
  unsigned prefix() const { return fields & 0xFFF; }
  bool uniformBefore() const { return (fields >> 12 & 1) != 0; }
  std::uint8_t first() const { return static_cast<std::uint8_t>(fields >> 32); }
  unsigned link() const { return (fields >> 40) & 0xFFF; }
  // The table's suffix pixel (its low 8 bits): the last of the last chunk.
  std::uint8_t suffix() const {
    return static_cast<std::uint8_t>(pixels >> (8 * ((length() - 1) & 7)));
  }

  void SetNotFixed() { fields |= std::uint64_t{kNotFixed} << 16; }
  void SetFirst(std::uint8_t pixel) {
    fields = (fields & ~(std::uint64_t{0xFF} << 32)) | std::uint64_t{pixel}
                                                           << 32;
  }
};
static_assert(sizeof(Entry) == 16);

// The bits of an entry's fields that hold the prefix code; the others are
// kept when the prefix is replaced.
inline constexpr std::uint64_t kPrefixBits = 0xFFF;
inline constexpr std::uint64_t kUniformBefore = std::uint64_t{1} << 12;

// Tables of entries are grown with realloc, which can often extend them in
// place; this releases them.
struct FreeEntries {
  void operator()(Entry* entries) const { std::free(entries); }
};

QUORVEL_ALWAYS_INLINE void Store8(std::uint8_t* to, std::uint64_t bytes) {
  std::memcpy(to, &bytes, sizeof bytes);
}

// `pixel` in every byte of a word.
QUORVEL_ALWAYS_INLINE std::uint64_t Repeated(std::uint8_t pixel) {
  return 0x0101010101010101u * pixel;
}

// The one-pixel string of a code below the first free code; `fill` is the
// fill colour in every byte.
inline Entry RootEntry(int code, std::uint64_t fill) {
  const auto pixel = static_cast<std::uint8_t>(code);
  return {(fill & ~std::uint64_t{0xFF}) | pixel,
          std::uint64_t{1} << 16 | std::uint64_t{pixel} << 32 | kUniformBefore};
}

// The entry for the string of `previousCode` (whose entry is `previous`)
// followed by `pixel`.  `fill` is the fill colour in every byte.  When the
// previous string's last chunk is full (StartsChunk), the new entry still
// needs StartChunk.
QUORVEL_ALWAYS_INLINE Entry Extend(const Entry& previous,
                                   std::uint64_t previousCode,
                                   std::uint64_t pixel, std::uint64_t fill) {
  // The pixel takes the fill byte after the last chunk, or starts a chunk
  // of its own when that one is full.
  const unsigned inChunk = previous.lengthField() % 8;
  const std::uint64_t chunk = inChunk != 0 ? previous.pixels : fill;
  Entry e;
  e.pixels = chunk ^ ((fill ^ pixel) & 0xFF) << (8 * inChunk);
  e.fields = ((previous.fields & ~kPrefixBits) | previousCode) +
             (std::uint64_t{1} << 16);
  return e;
}

// Whether the string built on `previous` starts a chunk of its own.
QUORVEL_ALWAYS_INLINE bool StartsChunk(const Entry& previous) {
  return previous.lengthField() % 8 == 0;
}

// Completes the entry `e` that Extend made on `previous` (code
// `previousCode`) when it starts a chunk: before the new chunk lies the
// whole previous string, which is its link, and whose pixels may all be
// one.  Within a chunk, the pixels before it are the previous string's, so
// Extend keeps the link and the mark.
QUORVEL_ALWAYS_INLINE void StartChunk(Entry& e, const Entry& previous,
                                      std::uint64_t previousCode) {
  const bool uniform =
      previous.uniformBefore() && previous.pixels == Repeated(previous.first());
  e.fields = (e.fields & ~(std::uint64_t{0xFFF} << 40 | kUniformBefore)) |
             previousCode << 40 | (uniform ? kUniformBefore : 0);
}

// Where the last chunk of a string of `length` pixels starts: WriteString
// stores 8 bytes from there, so up to this plus 8.
QUORVEL_ALWAYS_INLINE std::int64_t LastChunkStart(std::int64_t length) {
  return (length - 1) & ~std::int64_t{7};
}

// `n` bytes (a multiple of 8, at least 8) of the word `bytes` repeated.
QUORVEL_ALWAYS_INLINE void FillChunks(std::uint8_t* to, std::uint64_t bytes,
                                      std::int64_t n) {
  if (n == 8) {
    Store8(to, bytes);
    return;
  }
  const std::uint64_t pair[2] = {bytes, bytes};
  for (std::int64_t at = 0; at < n - 16; at += 16)
    std::memcpy(to + at, pair, sizeof pair);
  std::memcpy(to + n - 16, pair, sizeof pair);
}

// Writes the pixels of the fixed string of `e` before its last chunk,
// which starts at `lastChunk` (8 or more), to `out`: the last chunk of its
// link, 8 bytes, and then the pixels before that in the same way, back to
// the start; or, once they are all one pixel, stores of that pixel.
QUORVEL_ALWAYS_INLINE void WriteBeforeLastChunk(std::uint8_t* out,
                                                const Entry* table, Entry e,
                                                std::int64_t lastChunk) {
  // A string of one chunk before its last, the most common case, takes its
  // link's chunk whatever it holds.
  if (lastChunk == 8) {
    Store8(out, table[e.link()].pixels);
    return;
  }
  while (!e.uniformBefore()) {
    e = table[e.link()];
    lastChunk -= 8;
    Store8(out + lastChunk, e.pixels);
    if (lastChunk == 0) return;
  }
  FillChunks(out, Repeated(e.first()), lastChunk);
}

// Writes the fixed string of `e`, whose last chunk starts at `lastChunk`,
// to `out`, and after it the fill colour up to lastChunk + 8: the last
// chunk in one 8-byte store, then the pixels before it.
QUORVEL_ALWAYS_INLINE void WriteString(std::uint8_t* out, const Entry* table,
                                       const Entry& e, std::int64_t lastChunk) {
  Store8(out + lastChunk, e.pixels);
  if (lastChunk != 0) [[unlikely]]
    WriteBeforeLastChunk(out, table, e, lastChunk);
}

}  // namespace picture::detail
