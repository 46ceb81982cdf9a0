// The LZW raster decoder of the picture loader, shared by ShowGif and the
// picture tests.
#pragma once

#include <array>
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

// Everything the decoder allocates for one picture: the string table (the
// prefix code and the suffix pixel of each code), the output stack on which
// a string is unwound, and the two shift tables of the bit reader.
struct LzwTables {
  std::array<std::int16_t, kTableSize> prefix{};
  std::array<std::int16_t, kTableSize> suffix{};
  std::array<std::int16_t, kTableSize> stack{};
  // Right-shift divisors: divisor[k] = 2^(8-k) for k = 1..8 (divisor[0] is
  // never used).
  std::array<std::uint8_t, 9> divisor{};
  // Left-shift multipliers: multiplier[k] = 2^k for k = 0..11.
  std::array<std::uint32_t, kMaxCodeWidth> multiplier{};
};

// The next byte of the picture file, 0 at or past its end.  The header fields
// and the sub-block length bytes are read with it, one byte at a time.
inline std::uint8_t ReadByte(platform::File& file) { return file.ReadByte(); }

// The tables of one picture, zeroed, with the shift tables built.
std::unique_ptr<LzwTables> MakeLzwTables();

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

}  // namespace picture
