// The LZW raster decoder: variable-width codes, packed least significant bit
// first into data sub-blocks, become pixels written straight into the pixel
// memory, in plain or interlaced row order.
//
// The routines of the decoder (ReadDataByte, ReadCode, PutPixel) work on
// small states that live on DecodeRaster's stack.  They are forced inline and
// those states never leave this file, so the compiler keeps the bit reader
// and the cursor in registers although every pixel is a byte store; only the
// rare steps (the next sub-block, the next row) are out-of-line calls, on
// states of their own.
#include "picture/raster.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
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

// The sub-block reader and the bit reader.
struct BitReader {
  platform::File* file;
  // The data sub-block in hand: `next` is its next byte and `end` lies past
  // its last, so next == end is "the position is past the block length"
  // (always so at the start, when the block is still empty).
  std::uint8_t* block;
  const std::uint8_t* next;
  const std::uint8_t* end;
  // The current byte, of which the `pending` highest bits are not yet taken
  // into a code.
  std::uint32_t currentByte = 0;
  int pending = 0;
  std::uint32_t pendingValue = 0;  // those bits shifted down to bit 0
  int width = 0;  // current code width, never above 12
  int mask = 0;   // 2^width - 1
  const LzwTables* tables;  // for the shift tables
};

// The part of the pixel cursor that changes once a row.  The fields of the
// image are 16-bit signed values; the cursor works in 64-bit arithmetic, so
// that no sum of them wraps and x can run on without bound when it never
// meets the right edge.
struct Rows {
  std::int64_t y = 0;
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t bottom = 0;     // top + height
  std::int64_t rightEdge = 0;  // left + width
  int pass = 0;
  int passStep = 8;
  bool interlaced = false;
  std::uint8_t* screen;
};

// Where the cursor stands at the start of a row.
struct RowStart {
  std::int64_t x;
  std::uint8_t* row;  // pixel memory of row y (320 * y on), while on the screen
  // kWidth while y is a row of the screen, else 0: the pixel (x, y) is on
  // the screen exactly when x, taken unsigned, is below it.
  std::uint64_t visibleColumns;
  // Strings that end at or before this x can be copied to the row without
  // the per-pixel tests (see PutString); the lowest value when none can.
  std::int64_t fastEnd;
  bool done;  // y > 199
};

// The part that changes with every pixel.
struct Cursor {
  std::int64_t x = 0;
  std::int64_t rightEdge = 0;  // left + width
  std::uint8_t* row = nullptr;
  std::uint64_t visibleColumns = 0;
  std::int64_t fastEnd = std::numeric_limits<std::int64_t>::min();
  bool done = false;
  Rows* rows;

  QUORVEL_ALWAYS_INLINE void Start(const RowStart& start) {
    x = start.x;
    row = start.row;
    visibleColumns = start.visibleColumns;
    fastEnd = start.fastEnd;
    done = start.done;
  }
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

QUORVEL_ALWAYS_INLINE std::uint32_t ReadDataByte(BitReader& r) {
  if (r.next == r.end) [[unlikely]] {
    const int length = FetchSubBlock(*r.file, r.block);
    r.next = r.block;
    r.end = r.block + length;
  }
  return *r.next++;
}

QUORVEL_ALWAYS_INLINE int ReadCode(BitReader& r) {
  // The pending high bits of the current byte, shifted down to bit 0 (worked
  // out at the end of the previous call, see below).  With no bits pending
  // it is 0 and the loop fetches the code's first byte, which multiplied by
  // m(0) is the byte itself, as if divided by d(8).
  std::uint32_t work = r.pendingValue;
  while (r.pending < r.width) {
    r.currentByte = ReadDataByte(r);
    work |= r.currentByte * r.tables->multiplier[r.pending];
    r.pending += 8;
  }
  r.pending -= r.width;
  // The next code's start: the current byte divided by d(pending).  The
  // divisors are powers of two, so the division is a shift by the divisor's
  // exponent.  Done here, it is out of the way of the code in hand.
  r.pendingValue =
      r.pending == 0
          ? 0
          : r.currentByte >> __builtin_ctz(unsigned{r.tables->divisor[r.pending]});
  return static_cast<int>(work) & r.mask;
}

RowStart RowOf(const Rows& rows) {
  const bool onScreen = rows.y >= 0 && rows.y <= kLastRow;
  // From x = left on, a string lands on the visible part of the row while it
  // ends at or before column 320 and, when x is going to meet the right
  // edge, at or before it.  On other rows no string ends early enough (x may
  // be negative there).
  std::int64_t fastEnd = std::numeric_limits<std::int64_t>::min();
  if (onScreen && rows.left >= 0)
    fastEnd = rows.rightEdge > rows.left
                  ? std::min<std::int64_t>(platform::kWidth, rows.rightEdge)
                  : platform::kWidth;
  return {rows.left,
          onScreen ? rows.screen + platform::kWidth * rows.y : rows.screen,
          onScreen ? std::uint64_t{platform::kWidth} : 0, fastEnd,
          rows.y > kLastRow};
}

// Moves the cursor to the start of the next row of the image.  Out of line:
// it runs once a row.
[[gnu::noinline]] RowStart AdvanceRow(Rows& rows) {
  if (!rows.interlaced) {
    rows.y += 1;
  } else {
    rows.y += rows.passStep;
    // A pass whose first row lies at or below the bottom is skipped at once;
    // after pass 3 the step stays.
    while (rows.y >= rows.bottom && rows.pass < 3) {
      ++rows.pass;
      rows.y = rows.top + kPassFirstRow[rows.pass];
      rows.passStep = kPassStep[rows.pass];
    }
  }
  return RowOf(rows);
}

// Places the low 8 bits of `value` at the cursor, when the cursor is on the
// screen, and moves on.  The right edge is tested for equality only: an image
// whose right edge x never meets (width 0, or a negative width) keeps all its
// pixels on one row, and those from column 320 on are dropped.
QUORVEL_ALWAYS_INLINE void PutPixel(Cursor& c, int value) {
  if (static_cast<std::uint64_t>(c.x) < c.visibleColumns)
    c.row[c.x] = static_cast<std::uint8_t>(value);
  if (++c.x == c.rightEdge) [[unlikely]]
    c.Start(AdvanceRow(*c.rows));
}

// Places a decoded string: its first pixel, then the output stack popped
// down to empty, each as PutPixel would.  When the whole string lands on the
// visible part of the current row and meets the right edge at most with its
// last pixel (the common case), the pixels are copied without the per-pixel
// tests.
QUORVEL_ALWAYS_INLINE void PutString(Cursor& c, int first,
                                     const std::int16_t* stack, int depth) {
  const std::int64_t end = c.x + depth + 1;  // x after the string
  if (end <= c.fastEnd) [[likely]] {
    std::uint8_t* out = c.row + c.x;
    *out++ = static_cast<std::uint8_t>(first);
    while (depth > 0) *out++ = static_cast<std::uint8_t>(stack[--depth]);
    c.x = end;
    if (c.x == c.rightEdge) [[unlikely]]
      c.Start(AdvanceRow(*c.rows));
    return;
  }
  PutPixel(c, first);
  while (depth > 0) PutPixel(c, stack[--depth]);
}

// PutPixel for the common case first: a pixel before the fast end of the
// row goes straight in.
QUORVEL_ALWAYS_INLINE void PutOnePixel(Cursor& c, int value) {
  if (c.x < c.fastEnd) [[likely]] {
    c.row[c.x] = static_cast<std::uint8_t>(value);
    if (++c.x == c.rightEdge) [[unlikely]]
      c.Start(AdvanceRow(*c.rows));
    return;
  }
  PutPixel(c, value);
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
  BitReader r;
  r.file = &file;
  r.block = block.data();
  r.next = r.end = block.data();
  r.width = startWidth;
  r.mask = startMask;
  r.tables = tables.get();

  Rows rows;
  rows.left = left;
  rows.top = top;
  rows.y = top;
  rows.bottom = rows.top + height;
  rows.interlaced = interlaced;
  // Taken once: taking it marks the screen as changed.
  rows.screen = platform::PixelMemory().data();
  rows.rightEdge = rows.left + width;
  Cursor c;
  c.rows = &rows;
  c.rightEdge = rows.rightEdge;
  c.Start(RowOf(rows));
  // The done flag starts false wherever the image begins.
  c.done = false;

  std::int16_t* const prefix = tables->prefix.data();
  std::int16_t* const suffix = tables->suffix.data();
  std::int16_t* const stack = tables->stack.data();

  int nextFreeCode = firstFreeCode;
  int previousCode = 0;
  int previousFirstPixel = 0;

  for (;;) {
    const int code = ReadCode(r);
    if (code == endCode) break;
    if (code == clearCode) {
      nextFreeCode = firstFreeCode;
      r.width = startWidth;
      r.mask = startMask;
      // The code after a clear is a pixel whatever its value, and adds no
      // table entry.
      const int pixel = ReadCode(r);
      previousCode = previousFirstPixel = pixel;
      PutPixel(c, pixel);
      if (pixel == endCode) break;
    } else {
      // Beyond the next free code nothing can be decoded: decoding ends
      // quietly, and what is drawn stays.
      if (code > nextFreeCode) break;
      if (code < clearCode) {
        // A pixel of its own: no string to unwind.
        previousFirstPixel = code;
        PutOnePixel(c, code);
      } else {
        int depth = 0;
        int current = code;
        if (code == nextFreeCode) {
          // The previous string followed by its own first pixel.
          current = previousCode;
          stack[depth++] = static_cast<std::int16_t>(previousFirstPixel);
        }
        // Every code and table entry is at most 4095, so `current` always
        // indexes the tables.  A well-formed string pushes at most 4094
        // entries; a malformed stream can make the table refer to itself
        // (stale entries after a clear), and such a walk would never end.  It
        // is cut before the stack is full and ends decoding quietly, drawing
        // nothing of that code, like a code above the next free code.
        while (current >= firstFreeCode) {
          if (depth == kTableSize - 1) [[unlikely]]
            return;
          stack[depth++] = suffix[current];
          // Entries are never negative: read unsigned, which saves a sign
          // extension on the walk's chain of loads.
          current = static_cast<std::uint16_t>(prefix[current]);
        }
        previousFirstPixel = current;
        PutString(c, current, stack, depth);
      }

      if (nextFreeCode < kTableSize) {
        prefix[nextFreeCode] = static_cast<std::int16_t>(previousCode);
        suffix[nextFreeCode] = static_cast<std::int16_t>(previousFirstPixel);
        ++nextFreeCode;
        if (nextFreeCode > r.mask && r.width < kMaxCodeWidth) {
          ++r.width;
          r.mask = 2 * r.mask + 1;
        }
      }
      previousCode = code;
    }
    // Looked at between codes only: the whole string in hand is placed
    // first, and its pixels below the screen are dropped.
    if (c.done) break;
  }
}

}  // namespace picture
