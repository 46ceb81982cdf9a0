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
//
// The string table and the output stack alone define what is drawn: a code
// is unwound through its chain of prefixes onto the stack.  That walk is a
// chain of dependent loads, one per pixel, so the decoder also keeps the
// string cache (StringCache): the ready pixels of every string whose chain
// is fixed, drawn with a few wide copies.  Codes the cache does not hold
// are unwound as before.
#include "picture/raster.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

namespace picture {

namespace {

// The string cache's bytes: first the 256 one-pixel strings 0..255, which
// the codes below the first free code point into, then the strings of the
// table entries, then some slack that the 16-byte copies may run into.
constexpr std::size_t kOnePixelStrings = 256;
constexpr std::size_t kCacheSlack = 64;

}  // namespace

std::unique_ptr<LzwTables> MakeLzwTables(std::size_t stringCacheBytes) {
  auto tables = std::make_unique<LzwTables>();
  tables->divisor[0] = 0;
  for (int k = 1; k <= 8; ++k)
    tables->divisor[k] = static_cast<std::uint8_t>(1u << (8 - k));
  for (int k = 0; k < kMaxCodeWidth; ++k) tables->multiplier[k] = 1u << k;
  // Offsets are 32-bit.
  stringCacheBytes =
      std::min<std::size_t>(stringCacheBytes, std::size_t{1} << 30);
  tables->stringCapacity = stringCacheBytes;
  // Not zeroed here: the decoder zeroes the bytes as it comes to them (see
  // StringCache), so a picture pays only for the part it uses.
  tables->stringBytes.reset(
      new std::uint8_t[kOnePixelStrings + stringCacheBytes + kCacheSlack]);
  return tables;
}

namespace {

#define QUORVEL_ALWAYS_INLINE [[gnu::always_inline]] inline
#define QUORVEL_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))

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
  int width = 0;            // current code width, never above 12
  int mask = 0;             // 2^width - 1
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
  // Once a block (a few hundred codes at most) the window gets a look, so a
  // close ends even a decode that never finishes a row.
  platform::AttendEvents();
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
  // The pending high bits of the current byte, shifted down to bit 0: the
  // current byte divided by d(pending).  The divisors are powers of two, so
  // the division is a shift by the divisor's exponent.  With nothing pending
  // the start is 0: d(0) is 0 in the table, and the bit 256 added to it
  // makes that a shift by 8, which leaves 0 of a byte (the divisors from
  // d(1) on are at most 128, which the bit leaves alone).  Then the loop
  // fetches the code's first byte, which multiplied by m(0) is the byte
  // itself, as if divided by d(8).
  int pending = r.pending;
  std::uint32_t currentByte = r.currentByte;
  std::uint32_t work =
      currentByte >> __builtin_ctz(unsigned{r.tables->divisor[pending]} | 256u);
  const std::uint32_t* const multiplier = r.tables->multiplier.data();
  if (r.end - r.next >= 2) [[likely]] {
    // A code takes at most two more bytes (at most 7 bits are pending and a
    // code is at most 12 bits wide): with two left in the block, they are
    // taken without the look at the block's end.
    if (pending < r.width) {
      currentByte = r.next[0];
      work |= currentByte * multiplier[pending];
      pending += 8;
      if (pending < r.width) {
        currentByte = r.next[1];
        work |= currentByte * multiplier[pending];
        pending += 8;
        r.next += 2;
      } else {
        r.next += 1;
      }
    }
  } else {
    while (pending < r.width) {
      currentByte = ReadDataByte(r);
      work |= currentByte * multiplier[pending];
      pending += 8;
    }
  }
  pending -= r.width;
  r.pending = pending;
  r.currentByte = currentByte;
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

// Sixteen bytes, for the copies in and out of the string cache.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

QUORVEL_ALWAYS_INLINE Bytes16 Load16(const std::uint8_t* from) {
  Bytes16 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

QUORVEL_ALWAYS_INLINE void Store16(std::uint8_t* to, Bytes16 v) {
  std::memcpy(to, &v, sizeof v);
}

// Copies exactly n >= 4 bytes with a few fixed-size moves that may overlap
// each other, and no call.
QUORVEL_ALWAYS_INLINE void CopyExact(std::uint8_t* to, const std::uint8_t* from,
                                     std::size_t n) {
  if (n <= 8) {
    std::uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else if (n <= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else {
    for (std::size_t i = 0; i + 16 < n; i += 16)
      Store16(to + i, Load16(from + i));
    Store16(to + n - 16, Load16(from + n - 16));
  }
}

// The string cache over the tables' CachedString entries and bytes.  A code
// is cached while its string is fixed: a code below the first free code is
// a one-pixel string of its own, and a table entry written since the last
// clear code is fixed when its prefix was cached when it was written.  Its
// string is then the prefix's string followed by the entry's suffix pixel.
// Every other entry (one whose prefix, a pixel taken after a clear code, is
// a code of the table not yet written since, whose walk goes through stale
// entries and changes as the table fills; and everything built on it) is
// left uncached, as is everything once the bytes are used up; such codes
// are unwound through the table exactly as without the cache.
struct StringCache {
  CachedString* strings;
  std::uint8_t* bytes;
  std::size_t top;         // where the next string goes
  std::size_t limit;       // strings must end at or before it
  std::size_t zeroedUpTo;  // the bytes below it have been written
  std::size_t allocated;   // the whole buffer, slack included
  // Strings may end at or before it without a look at `limit` or
  // `zeroedUpTo`: the lower of `limit` and 32 bytes before `zeroedUpTo`.
  std::size_t ready;

  bool Has(int code) const { return strings[code].length() != 0; }

  // Forgets the strings of the entries firstFree..nextFree-1 (a clear code).
  void Forget(int firstFree, int nextFree) {
    std::fill(strings + firstFree, strings + nextFree, CachedString{});
    top = kOnePixelStrings;
  }

  // The previous code's string, already copied to `top` as the start of the
  // next entry (it is that entry's prefix); length 0 when the previous code
  // is not cached or the bytes have no room for the entry.
  CachedString staged;

  // Stages the string of the code just drawn, `p` (see `staged`): copied
  // while its place is at hand, so that the next entry needs only its last
  // pixel.
  QUORVEL_ALWAYS_INLINE void Stage(CachedString p) {
    staged = CachedString{};
    const std::size_t prefixLength = p.length();
    if (prefixLength - 1 >= std::size_t{kTableSize} - 2) [[unlikely]]
      return;
    const std::size_t room = (prefixLength + 16) & ~std::size_t{15};
    if (top + room > ready) [[unlikely]]
      if (!MakeRoom(room)) return;
    const std::uint8_t* from = bytes + p.offset();
    std::uint8_t* to = bytes + top;
    // The first piece always (the length is at least 1), then the rest.
    Store16(to, Load16(from));
    for (std::size_t i = 16; i < prefixLength; i += 16)
      Store16(to + i, Load16(from + i));
    staged = p;
  }

  // Caches the new entry `code`, the staged string followed by `suffix`,
  // when there is one.
  QUORVEL_ALWAYS_INLINE void Add(int code, int suffix) {
    const std::size_t prefixLength = staged.length();
    if (prefixLength == 0) return;
    bytes[top + prefixLength] = static_cast<std::uint8_t>(suffix);
    strings[code] = staged.Extended(static_cast<std::uint32_t>(top));
    top += (prefixLength + 16) & ~std::size_t{15};
    staged = CachedString{};
  }

  // Whether `room` more bytes fit.  The copies read whole 16-byte pieces,
  // those of a string's own room (a one-pixel string's piece runs on into
  // the first strings' room); the bytes are zeroed ahead of them, a few
  // kilobytes at a time, so that no copy reads a byte never written.
  [[gnu::noinline]] bool MakeRoom(std::size_t room) {
    if (top + room > limit) return false;
    const std::size_t end = std::min(
        allocated, std::max(top + room + 32, zeroedUpTo + std::size_t{4096}));
    std::fill(bytes + zeroedUpTo, bytes + end, std::uint8_t{0});
    zeroedUpTo = end;
    ready = std::min(limit, zeroedUpTo - 32);
    return true;
  }
};

// Places a cached string, as PutPixel would place each of its pixels.  When
// the whole string lands on the visible part of the current row and meets
// the right edge at most with its last pixel, it is copied without a call:
// one of up to three pixels as its bytes 0, n/2 and n-1, which cover them.
QUORVEL_ALWAYS_INLINE void PutCached(Cursor& c, CachedString string,
                                     const std::uint8_t* bytes) {
  const std::size_t n = string.length();
  const std::int64_t end = c.x + static_cast<std::int64_t>(n);
  if (end <= c.fastEnd) [[likely]] {
    std::uint8_t* to = c.row + c.x;
    if (n <= 3) {
      to[0] = bytes[0];
      to[n / 2] = bytes[n / 2];
      to[n - 1] = bytes[n - 1];
    } else {
      CopyExact(to, bytes, n);
    }
    c.x = end;
    if (c.x == c.rightEdge) [[unlikely]]
      c.Start(AdvanceRow(*c.rows));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) PutPixel(c, bytes[i]);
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

  StringCache cache;
  cache.strings = tables->strings.data();
  cache.bytes = tables->stringBytes.get();
  cache.top = kOnePixelStrings;
  cache.limit = kOnePixelStrings + tables->stringCapacity;
  cache.allocated = cache.limit + kCacheSlack;
  cache.zeroedUpTo = kOnePixelStrings;
  cache.ready = 0;
  cache.staged = CachedString{};
  // The one-pixel strings: every code below the first free code (the clear
  // and end codes too, which can be taken as pixels after a clear code) is
  // its own pixel.  The table entries start uncached.
  for (std::size_t v = 0; v < kOnePixelStrings; ++v)
    cache.bytes[v] = static_cast<std::uint8_t>(v);
  for (int v = 0; v < firstFreeCode; ++v)
    cache.strings[v] = {static_cast<std::uint32_t>(v & 0xFF), 1,
                        static_cast<std::uint16_t>(v)};
  // The previous code starts as 0, a one-pixel string.
  cache.Stage(cache.strings[0]);

  int nextFreeCode = firstFreeCode;
  int previousCode = 0;
  int previousFirstPixel = 0;
  // The width grows once the next free code is above this: the current
  // mask while the width is below 12, else a value it never reaches.
  const int startGrowAbove =
      startWidth < kMaxCodeWidth ? startMask : kTableSize;
  int growAbove = startGrowAbove;

  // The table entry for the string just drawn: the previous string followed
  // by the first pixel of this one.  The width grows once the next free code
  // no longer fits it, up to 12 bits.
  const auto addEntry = [&](int firstPixel) QUORVEL_ALWAYS_INLINE_LAMBDA {
    if (nextFreeCode < kTableSize) {
      prefix[nextFreeCode] = static_cast<std::int16_t>(previousCode);
      suffix[nextFreeCode] = static_cast<std::int16_t>(firstPixel);
      cache.Add(nextFreeCode, firstPixel);
      ++nextFreeCode;
      if (nextFreeCode > growAbove) {
        ++r.width;
        r.mask = 2 * r.mask + 1;
        growAbove = r.width < kMaxCodeWidth ? r.mask : kTableSize;
      }
    }
  };

  for (;;) {
    const int code = ReadCode(r);
    if (static_cast<unsigned>(code - clearCode) < 2) [[unlikely]] {
      if (code == endCode) break;
      cache.Forget(firstFreeCode, nextFreeCode);
      nextFreeCode = firstFreeCode;
      r.width = startWidth;
      r.mask = startMask;
      growAbove = startGrowAbove;
      // The code after a clear is a pixel whatever its value, and adds no
      // table entry.
      const int pixel = ReadCode(r);
      previousCode = previousFirstPixel = pixel;
      PutPixel(c, pixel);
      if (pixel == endCode) break;
      cache.Stage(cache.strings[pixel]);
    } else {
      // Beyond the next free code nothing can be decoded: decoding ends
      // quietly, and what is drawn stays.
      if (code > nextFreeCode) break;
      bool entryAdded = false;
      if (code == nextFreeCode && cache.staged.length() != 0) {
        // The previous string followed by its own first pixel, which is
        // also the entry this code adds: with the previous string staged,
        // the entry is added first and then drawn like any other code.
        addEntry(previousFirstPixel);
        entryAdded = true;
      }
      if (cache.Has(code)) [[likely]] {
        // The entry first (it needs only the first pixel), while the
        // previous string is still the one staged; then the string, which
        // becomes the staged one.
        const CachedString string = cache.strings[code];
        previousFirstPixel = string.first();
        if (!entryAdded) addEntry(previousFirstPixel);
        PutCached(c, string, cache.bytes + string.offset());
        cache.Stage(string);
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
        // The entry after the walk, which may go through the next free
        // code's slot; an unwound string is not cached, nor what is built on
        // it.
        if (!entryAdded) addEntry(previousFirstPixel);
        cache.staged = CachedString{};
      }
      previousCode = code;
    }
    // Looked at between codes only: the whole string in hand is placed
    // first, and its pixels below the screen are dropped.
    if (c.done) break;
  }
}

}  // namespace picture
