// The LZW raster decoder: variable-width codes, packed least significant bit
// first into data sub-blocks, become pixels written straight into the pixel
// memory, in plain or interlaced row order.
//
// The routines of the decoder (ReadDataByte, ReadCode, PutPixel, AdvanceRow)
// work on one RasterState that lives on DecodeRaster's stack.  They are
// forced inline and the state never leaves this file, so the compiler keeps
// the cursor and the bit reader in registers although every pixel is a byte
// store; only the rare sub-block fetch is an out-of-line call.
#include "picture/raster.h"

#include <bit>
#include <cstddef>
#include <span>
#include <utility>

namespace picture {

std::unique_ptr<LzwTables> MakeLzwTables() {
  auto tables = std::make_unique<LzwTables>();
  for (int k = 1; k <= 8; ++k)
    tables->divisor[k] = static_cast<std::uint8_t>(1u << (8 - k));
  for (int k = 0; k < kMaxCodeWidth; ++k) tables->multiplier[k] = 1u << k;
  return tables;
}

namespace {

#define QUORVEL_ALWAYS_INLINE [[gnu::always_inline]] inline

constexpr int kMaxSubBlock = 255;
constexpr int kLastRow = platform::kHeight - 1;

// Interlaced rows come in four passes: first row (from the image's top) and
// step of each.
constexpr std::array<int, 4> kPassFirstRow = {0, 4, 2, 1};
constexpr std::array<int, 4> kPassStep = {8, 8, 4, 2};

struct RasterState {
  // Sub-block reader: the block in hand, its length and the 1-based place of
  // its next byte.
  platform::File* file;
  std::uint8_t* block;
  int blockLength = 0;
  int blockPosition = 1;

  // Bit reader: the current byte, of which the `pending` highest bits are not
  // yet taken into a code.
  std::uint32_t currentByte = 0;
  int pending = 0;
  int width = 0;  // current code width, never above 12
  int mask = 0;   // 2^width - 1
  const std::uint8_t* divisor;
  const std::uint32_t* multiplier;

  // Pixel cursor.  The fields of the image are 16-bit signed values; the
  // cursor works in 64-bit arithmetic so that no sum of them wraps and x can
  // run on without bound when it never meets the right edge.
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t rowBase = 0;  // 320 * y
  // kWidth while y is a row of the screen, else 0: the pixel (x, y) is on
  // the screen exactly when x, taken unsigned, is below it.
  std::uint64_t visibleColumns = 0;
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t rightEdge = 0;  // left + width
  std::int64_t bottom = 0;     // top + height
  int pass = 0;
  int passStep = 8;
  bool interlaced = false;
  bool done = false;
  std::uint8_t* screen;
};

// The length byte of the next data sub-block, then the block itself in one
// read.  An empty block (the terminator, or a zero read past the end of the
// file) while a code still needs bits ends the program.
[[gnu::noinline]] int FetchSubBlock(platform::File& file, std::uint8_t* block) {
  const int length = ReadByte(file);
  file.Read(std::span(block, static_cast<std::size_t>(length)));
  if (length == 0) platform::Fail("Illegal function call");
  return length;
}

QUORVEL_ALWAYS_INLINE std::uint32_t ReadDataByte(RasterState& s) {
  if (s.blockPosition > s.blockLength) [[unlikely]] {
    s.blockLength = FetchSubBlock(*s.file, s.block);
    s.blockPosition = 1;
  }
  return s.block[s.blockPosition++ - 1];
}

QUORVEL_ALWAYS_INLINE int ReadCode(RasterState& s) {
  if (s.pending == 0) {
    s.currentByte = ReadDataByte(s);
    s.pending = 8;
  }
  // The pending high bits shifted down to bit 0: a division by d(pending).
  // The divisors are powers of two, so the division is a shift by the
  // divisor's exponent.
  std::uint32_t work =
      s.currentByte >> std::countr_zero(unsigned{s.divisor[s.pending]});
  while (s.pending < s.width) {
    s.currentByte = ReadDataByte(s);
    work |= s.currentByte * s.multiplier[s.pending];
    s.pending += 8;
  }
  s.pending -= s.width;
  return static_cast<int>(work) & s.mask;
}

QUORVEL_ALWAYS_INLINE void SetRow(RasterState& s) {
  s.rowBase = platform::kWidth * s.y;
  s.visibleColumns = (s.y >= 0 && s.y <= kLastRow) ? platform::kWidth : 0;
}

QUORVEL_ALWAYS_INLINE void AdvanceRow(RasterState& s) {
  if (!s.interlaced) {
    s.y += 1;
  } else {
    s.y += s.passStep;
    // A pass whose first row lies at or below the bottom is skipped at once;
    // after pass 3 the step stays.
    while (s.y >= s.bottom && s.pass < 3) {
      ++s.pass;
      s.y = s.top + kPassFirstRow[s.pass];
      s.passStep = kPassStep[s.pass];
    }
  }
  s.x = s.left;
  SetRow(s);
  s.done = s.y > kLastRow;
}

// Places the low 8 bits of `value` at the cursor, when the cursor is on the
// screen, and moves on.  The right edge is tested for equality only: an image
// whose right edge x never meets (width 0, or a negative width) keeps all its
// pixels on one row, and those from column 320 on are dropped.
QUORVEL_ALWAYS_INLINE void PutPixel(RasterState& s, int value) {
  if (static_cast<std::uint64_t>(s.x) < s.visibleColumns)
    s.screen[s.rowBase + s.x] = static_cast<std::uint8_t>(value);
  if (++s.x == s.rightEdge) [[unlikely]]
    AdvanceRow(s);
}

}  // namespace

void DecodeRaster(platform::File file, std::unique_ptr<LzwTables> tables,
                  std::int16_t left, std::int16_t top, std::int16_t width,
                  std::int16_t height, bool interlaced, int minCodeSize) {
  // Both `file` and `tables` are owned here, so they are closed and released
  // whenever this function is left: at the end code, at a code that cannot be
  // decoded, or by the program's end when the data runs out.

  // A minimum code size of 12 or more would start with codes wider than the
  // 12 bits that the tables are made for.  Such a raster draws nothing: the
  // screen keeps its background, the file is closed and the picture counts
  // as shown, as for a code that cannot be decoded.
  if (minCodeSize < 0 || minCodeSize >= kFirstUnusableCodeSize) return;

  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  const int firstFreeCode = clearCode + 2;
  const int startWidth = minCodeSize + 1;
  const int startMask = (1 << startWidth) - 1;

  std::array<std::uint8_t, kMaxSubBlock> block;
  RasterState s;
  s.file = &file;
  s.block = block.data();
  s.width = startWidth;
  s.mask = startMask;
  s.divisor = tables->divisor.data();
  s.multiplier = tables->multiplier.data();
  s.left = left;
  s.top = top;
  s.rightEdge = s.left + width;
  s.bottom = s.top + height;
  s.interlaced = interlaced;
  s.x = s.left;
  s.y = s.top;
  SetRow(s);
  // Taken once: taking it marks the screen as changed.
  s.screen = platform::PixelMemory().data();

  std::int16_t* const prefix = tables->prefix.data();
  std::int16_t* const suffix = tables->suffix.data();
  std::int16_t* const stack = tables->stack.data();

  int nextFreeCode = firstFreeCode;
  int previousCode = 0;
  int previousFirstPixel = 0;

  for (;;) {
    const int code = ReadCode(s);
    if (code == endCode) break;
    if (code == clearCode) {
      nextFreeCode = firstFreeCode;
      s.width = startWidth;
      s.mask = startMask;
      // The code after a clear is a pixel whatever its value, and adds no
      // table entry.
      const int pixel = ReadCode(s);
      previousCode = previousFirstPixel = pixel;
      PutPixel(s, pixel);
      if (pixel == endCode) break;
    } else {
      // Beyond the next free code nothing can be decoded: decoding ends
      // quietly, and what is drawn stays.
      if (code > nextFreeCode) break;
      int depth = 0;
      int current = code;
      if (code == nextFreeCode) {
        // The previous string followed by its own first pixel.
        current = previousCode;
        stack[depth++] = static_cast<std::int16_t>(previousFirstPixel);
      }
      // Every code and table entry is at most 4095, so `current` always
      // indexes the tables.  A well-formed string pushes at most 4094
      // entries; a malformed stream can make the table refer to itself (stale
      // entries after a clear), and such a walk would never end.  It is cut
      // before the stack is full and ends decoding quietly, drawing nothing
      // of that code, like a code above the next free code.
      while (current >= firstFreeCode) {
        if (depth == kTableSize - 1) [[unlikely]]
          return;
        stack[depth++] = suffix[current];
        current = prefix[current];
      }
      previousFirstPixel = current;
      PutPixel(s, current);
      while (depth > 0) PutPixel(s, stack[--depth]);

      if (nextFreeCode < kTableSize) {
        prefix[nextFreeCode] = static_cast<std::int16_t>(previousCode);
        suffix[nextFreeCode] = static_cast<std::int16_t>(previousFirstPixel);
        ++nextFreeCode;
        if (nextFreeCode > s.mask && s.width < kMaxCodeWidth) {
          ++s.width;
          s.mask = 2 * s.mask + 1;
        }
      }
      previousCode = code;
    }
    // Looked at between codes only: the whole string in hand is placed
    // first, and its pixels below the screen are dropped.
    if (s.done) break;
  }
}

}  // namespace picture
