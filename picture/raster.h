// The LZW raster decoder of the picture loader, shared by ShowGif and the
// picture tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace picture {

// Codes are at most 12 bits wide, so the string table and the output stack
// have 4096 entries.
inline constexpr int kTableSize = 4096;
inline constexpr int kMaxCodeWidth = 12;
// Minimum code sizes from this one up would start with codes wider than
// 12 bits; the decoder draws nothing for them (see DecodeRaster).
inline constexpr int kFirstUnusableCodeSize = kMaxCodeWidth;

// Room for the string cache (see LzwTables): enough for the strings of one
// table generation of any real picture; each string takes its length
// rounded up to a multiple of 16 bytes.
inline constexpr std::size_t kStringCacheBytes = std::size_t{1} << 20;

// Where one string lies in the string cache's bytes: `length` pixels (low 8
// bits each, in drawing order) from `offset` on, and its first pixel in full.
// A length of 0 means "not cached": the string is unwound through the table.
// The three are packed in one 64-bit word, which the decoder reads and
// writes whole (a narrow write read back wide would have to wait for the
// write to reach the cache).
class CachedString {
 public:
  constexpr CachedString() = default;
  constexpr CachedString(std::uint32_t offset, std::uint16_t length,
                         std::uint16_t first)
      : bits_(offset | std::uint64_t{length} << 32 |
              std::uint64_t{first} << 48) {}

  constexpr std::uint32_t offset() const {
    return static_cast<std::uint32_t>(bits_);
  }
  constexpr std::uint16_t length() const {
    return static_cast<std::uint16_t>(bits_ >> 32);
  }
  constexpr std::uint16_t first() const {
    return static_cast<std::uint16_t>(bits_ >> 48);
  }

  // This string followed by one pixel, placed at `offset`: the same first
  // pixel, one pixel longer.  The length is below 4095 (longer strings are
  // not extended), so adding 1 to the length field never carries into the
  // first pixel's, and the new offset replaces the old with one add.
  constexpr CachedString Extended(std::uint32_t offset) const {
    CachedString extended;
    extended.bits_ =
        (bits_ & ~std::uint64_t{0} << 32) + (std::uint64_t{1} << 32) + offset;
    return extended;
  }

 private:
  std::uint64_t bits_ = 0;
};

// Everything the decoder allocates for one picture: the string table (the
// prefix code and the suffix pixel of each code), the output stack on which
// a string is unwound, and the two shift tables of the bit reader.
//
// The string table and the stack alone define what is drawn.  Beside them
// the decoder keeps a string cache that only makes it faster: the ready
// expansion of every code whose whole chain was written since the last
// clear code, built from its prefix's expansion plus one pixel.
struct LzwTables {
  std::array<std::int16_t, kTableSize> prefix{};
  std::array<std::int16_t, kTableSize> suffix{};
  std::array<std::int16_t, kTableSize> stack{};
  // Right-shift divisors: divisor[k] = 2^(8-k) for k = 1..8, and
  // divisor[0] = 0, which the bit reader reads as "nothing left".
  std::array<std::uint8_t, 9> divisor{};
  // Left-shift multipliers: multiplier[k] = 2^k for k = 0..11.
  std::array<std::uint32_t, kMaxCodeWidth> multiplier{};

  // The string cache: where each code's string lies, and the bytes.
  std::array<CachedString, kTableSize> strings{};
  std::unique_ptr<std::uint8_t[]> stringBytes;  // see MakeLzwTables
  std::size_t stringCapacity = 0;  // bytes for the strings of table entries
};

// The next byte of the picture file, 0 at or past its end.  The header fields
// and the sub-block length bytes are read with it, one byte at a time.
inline std::uint8_t ReadByte(platform::File& file) { return file.ReadByte(); }

// The tables of one picture, zeroed, with the shift tables built and room
// for `stringCacheBytes` bytes of cached strings (the tests give less, to
// see the decoder go on unwinding when the cache is full).
std::unique_ptr<LzwTables> MakeLzwTables(
    std::size_t stringCacheBytes = kStringCacheBytes);

// Decodes the LZW raster of one image from `file`, which stands on the length
// byte of the image's first data sub-block, straight into pixel memory at the
// image's place, in plain or interlaced row order.  Decoding ends at the end
// code, at a code it cannot decode, or once the cursor has gone past the
// bottom row; data that runs out while a code still needs bits ends the
// program with "Illegal function call".  The file and the tables are
// released when decoding ends, however it ends.
void DecodeRaster(platform::File file, std::unique_ptr<LzwTables> tables,
                  std::int16_t left, std::int16_t top, std::int16_t width,
                  std::int16_t height, bool interlaced, int minCodeSize);

// ShowGif for an open file with tables made by the caller (the tests' way
// to choose the size of the string cache).
void ShowGif(platform::File file, std::unique_ptr<LzwTables> tables);

}  // namespace picture
