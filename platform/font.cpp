// The 8x8 character set of the text layer.
//
// Every glyph is drawn below as eight rows of eight cells, top row first:
// 'X' is ink, '.' is background.  The leftmost cell becomes bit 7 of the row
// byte.  The rows are turned into bytes at compile time, and a row that is
// not exactly eight cells of '.' and 'X' does not compile.
//
// The face is a bold one: verticals are two pixels wide, horizontals one.
// Capitals and digits stand in rows 0-6 and are at most seven pixels wide,
// so column 7 stays empty and neighbouring characters never touch.  Lower
// case has its x-height in rows 2-6 and its ascenders from row 0; the
// descenders of g j p q y and the comma's tail use row 7, the bowls of
// g p q y sitting one row higher to make room.  The zero is slashed, and
// 1 l I, 5 S and 8 B differ in their serifs and corners.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace platform {
namespace {

using Rows = std::array<std::uint8_t, 8>;
using Art = char[9];  // eight cells and the terminating NUL

struct Glyph {
  unsigned char character;
  Rows rows;
};

consteval std::uint8_t RowBits(const Art& art) {
  std::uint8_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    bits = static_cast<std::uint8_t>(bits << 1);
    if (art[i] == 'X') {
      bits |= 1;
    } else if (art[i] != '.') {
      throw "a glyph row holds only '.' and 'X'";
    }
  }
  if (art[8] != '\0') throw "a glyph row is eight cells wide";
  return bits;
}

consteval Glyph G(unsigned char character, const Art& r0, const Art& r1,
                  const Art& r2, const Art& r3, const Art& r4, const Art& r5,
                  const Art& r6, const Art& r7) {
  return {character,
          {RowBits(r0), RowBits(r1), RowBits(r2), RowBits(r3), RowBits(r4),
           RowBits(r5), RowBits(r6), RowBits(r7)}};
}

constexpr unsigned char kFirst = 32;
constexpr unsigned char kLast = 126;

constexpr std::array<Glyph, kLast - kFirst + 1> kGlyphs = {{
    G(' ', "........", "........", "........", "........", "........",
      "........", "........", "........"),
    G('!', "..XX....", "..XX....", "..XX....", "..XX....", "..XX....",
      "........", "..XX....", "........"),
    G('"', ".XX.XX..", ".XX.XX..", ".XX.XX..", "........", "........",
      "........", "........", "........"),
    G('#', ".XX.XX..", ".XX.XX..", "XXXXXXX.", ".XX.XX..", "XXXXXXX.",
      ".XX.XX..", ".XX.XX..", "........"),
    G('$', "..XX....", ".XXXXXX.", "XX......", ".XXXXX..", ".....XX.",
      "XXXXXX..", "..XX....", "........"),
    G('%', "........", "XX...XX.", "XX..XX..", "...XX...", "..XX....",
      ".XX..XX.", "XX...XX.", "........"),
    G('&', "..XXX...", ".XX.XX..", "..XXX...", ".XXX.XX.", "XX.XXX..",
      "XX..XX..", ".XXX.XX.", "........"),
    G('\'', "..XX....", "..XX....", ".XX.....", "........", "........",
      "........", "........", "........"),
    G('(', "...XX...", "..XX....", ".XX.....", ".XX.....", ".XX.....",
      "..XX....", "...XX...", "........"),
    G(')', ".XX.....", "..XX....", "...XX...", "...XX...", "...XX...",
      "..XX....", ".XX.....", "........"),
    G('*', "........", ".X.X.X..", "..XXX...", "XXXXXXX.", "..XXX...",
      ".X.X.X..", "........", "........"),
    G('+', "........", "..XX....", "..XX....", "XXXXXX..", "..XX....",
      "..XX....", "........", "........"),
    G(',', "........", "........", "........", "........", "........",
      "..XX....", "..XX....", ".XX....."),
    G('-', "........", "........", "........", "XXXXXX..", "........",
      "........", "........", "........"),
    G('.', "........", "........", "........", "........", "........",
      "..XX....", "..XX....", "........"),
    G('/', ".....XX.", "....XX..", "....XX..", "...XX...", "..XX....",
      "..XX....", ".XX.....", "........"),
    G('0', ".XXXXX..", "XX...XX.", "XX..XXX.", "XX.X.XX.", "XXX..XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('1', "..XX....", ".XXX....", "XXXX....", "..XX....", "..XX....",
      "..XX....", "XXXXXX..", "........"),
    G('2', ".XXXXX..", "XX...XX.", ".....XX.", "...XXX..", ".XXX....",
      "XX......", "XXXXXXX.", "........"),
    G('3', ".XXXXX..", "XX...XX.", ".....XX.", "..XXXX..", ".....XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('4', "....XXX.", "...XXXX.", "..XX.XX.", ".XX..XX.", "XXXXXXX.",
      ".....XX.", ".....XX.", "........"),
    G('5', "XXXXXXX.", "XX......", "XXXXXX..", ".....XX.", ".....XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('6', "..XXXX..", ".XX.....", "XX......", "XXXXXX..", "XX...XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('7', "XXXXXXX.", ".....XX.", "....XX..", "...XX...", "..XX....",
      "..XX....", "..XX....", "........"),
    G('8', ".XXXXX..", "XX...XX.", "XX...XX.", ".XXXXX..", "XX...XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('9', ".XXXXX..", "XX...XX.", "XX...XX.", ".XXXXXX.", ".....XX.",
      "....XX..", ".XXXX...", "........"),
    G(':', "........", "..XX....", "..XX....", "........", "........",
      "..XX....", "..XX....", "........"),
    G(';', "........", "..XX....", "..XX....", "........", "........",
      "..XX....", "..XX....", ".XX....."),
    G('<', "....XX..", "...XX...", "..XX....", ".XX.....", "..XX....",
      "...XX...", "....XX..", "........"),
    G('=', "........", "........", "XXXXXX..", "........", "XXXXXX..",
      "........", "........", "........"),
    G('>', ".XX.....", "..XX....", "...XX...", "....XX..", "...XX...",
      "..XX....", ".XX.....", "........"),
    G('?', ".XXXXX..", "XX...XX.", ".....XX.", "...XXX..", "..XX....",
      "........", "..XX....", "........"),
    G('@', ".XXXXX..", "XX...XX.", "XX.XXXX.", "XX.XXXX.", "XX.XXX..",
      "XX......", ".XXXXX..", "........"),
    G('A', "..XXX...", ".XX.XX..", "XX...XX.", "XX...XX.", "XXXXXXX.",
      "XX...XX.", "XX...XX.", "........"),
    G('B', "XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX...XX.",
      "XX...XX.", "XXXXXX..", "........"),
    G('C', "..XXXX..", ".XX..XX.", "XX......", "XX......", "XX......",
      ".XX..XX.", "..XXXX..", "........"),
    G('D', "XXXXX...", "XX..XX..", "XX...XX.", "XX...XX.", "XX...XX.",
      "XX..XX..", "XXXXX...", "........"),
    G('E', "XXXXXXX.", "XX......", "XX......", "XXXXXX..", "XX......",
      "XX......", "XXXXXXX.", "........"),
    G('F', "XXXXXXX.", "XX......", "XX......", "XXXXXX..", "XX......",
      "XX......", "XX......", "........"),
    G('G', "..XXXX..", ".XX..XX.", "XX......", "XX.XXXX.", "XX...XX.",
      ".XX..XX.", "..XXXXX.", "........"),
    G('H', "XX...XX.", "XX...XX.", "XX...XX.", "XXXXXXX.", "XX...XX.",
      "XX...XX.", "XX...XX.", "........"),
    G('I', "XXXXXX..", "..XX....", "..XX....", "..XX....", "..XX....",
      "..XX....", "XXXXXX..", "........"),
    G('J', "...XXXX.", ".....XX.", ".....XX.", ".....XX.", "XX...XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('K', "XX...XX.", "XX..XX..", "XX.XX...", "XXXX....", "XX.XX...",
      "XX..XX..", "XX...XX.", "........"),
    G('L', "XX......", "XX......", "XX......", "XX......", "XX......",
      "XX......", "XXXXXXX.", "........"),
    G('M', "XX...XX.", "XXX.XXX.", "XXXXXXX.", "XX.X.XX.", "XX...XX.",
      "XX...XX.", "XX...XX.", "........"),
    G('N', "XX...XX.", "XXX..XX.", "XXXX.XX.", "XX.XXXX.", "XX..XXX.",
      "XX...XX.", "XX...XX.", "........"),
    G('O', ".XXXXX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('P', "XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX......",
      "XX......", "XX......", "........"),
    G('Q', ".XXXXX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX.X.XX.",
      "XX..XX..", ".XXX.XX.", "........"),
    G('R', "XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX.XX...",
      "XX..XX..", "XX...XX.", "........"),
    G('S', ".XXXXX..", "XX...XX.", "XX......", ".XXXXX..", ".....XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('T', "XXXXXX..", "..XX....", "..XX....", "..XX....", "..XX....",
      "..XX....", "..XX....", "........"),
    G('U', "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('V', "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XX.XX..",
      "..XXX...", "...X....", "........"),
    G('W', "XX...XX.", "XX...XX.", "XX...XX.", "XX.X.XX.", "XXXXXXX.",
      "XXX.XXX.", "XX...XX.", "........"),
    G('X', "XX...XX.", "XX...XX.", ".XX.XX..", "..XXX...", ".XX.XX..",
      "XX...XX.", "XX...XX.", "........"),
    G('Y', "XX..XX..", "XX..XX..", "XX..XX..", ".XXXX...", "..XX....",
      "..XX....", ".XXXX...", "........"),
    G('Z', "XXXXXXX.", ".....XX.", "....XX..", "...XX...", "..XX....",
      ".XX.....", "XXXXXXX.", "........"),
    G('[', ".XXXX...", ".XX.....", ".XX.....", ".XX.....", ".XX.....",
      ".XX.....", ".XXXX...", "........"),
    G('\\', "XX......", ".XX.....", ".XX.....", "..XX....", "...XX...",
      "...XX...", "....XX..", "........"),
    G(']', ".XXXX...", "...XX...", "...XX...", "...XX...", "...XX...",
      "...XX...", ".XXXX...", "........"),
    G('^', "...X....", "..XXX...", ".XX.XX..", "XX...XX.", "........",
      "........", "........", "........"),
    G('_', "........", "........", "........", "........", "........",
      "........", "........", "XXXXXXXX"),
    G('`', ".XX.....", "..XX....", "...XX...", "........", "........",
      "........", "........", "........"),
    G('a', "........", "........", ".XXXX...", "....XX..", ".XXXXX..",
      "XX..XX..", ".XXX.XX.", "........"),
    G('b', "XX......", "XX......", "XXXXXX..", "XX...XX.", "XX...XX.",
      "XX...XX.", "XXXXXX..", "........"),
    G('c', "........", "........", ".XXXXX..", "XX...XX.", "XX......",
      "XX...XX.", ".XXXXX..", "........"),
    G('d', ".....XX.", ".....XX.", ".XXXXXX.", "XX...XX.", "XX...XX.",
      "XX...XX.", ".XXXXXX.", "........"),
    G('e', "........", "........", ".XXXXX..", "XX...XX.", "XXXXXXX.",
      "XX......", ".XXXXX..", "........"),
    G('f', "..XXX...", ".XX.XX..", ".XX.....", "XXXX....", ".XX.....",
      ".XX.....", "XXXX....", "........"),
    G('g', "........", "........", ".XXXXXX.", "XX...XX.", "XX...XX.",
      ".XXXXXX.", ".....XX.", ".XXXXX.."),
    G('h', "XX......", "XX......", "XX.XXX..", "XXX..XX.", "XX...XX.",
      "XX...XX.", "XX...XX.", "........"),
    G('i', "..XX....", "........", ".XXX....", "..XX....", "..XX....",
      "..XX....", ".XXXX...", "........"),
    G('j', ".....XX.", "........", "....XXX.", ".....XX.", ".....XX.",
      ".....XX.", "XX...XX.", ".XXXXX.."),
    G('k', "XX......", "XX......", "XX..XX..", "XX.XX...", "XXXX....",
      "XX.XX...", "XX..XX..", "........"),
    G('l', ".XXX....", "..XX....", "..XX....", "..XX....", "..XX....",
      "..XX....", ".XXXX...", "........"),
    G('m', "........", "........", "XXX.XX..", "XXXXXXX.", "XX.X.XX.",
      "XX.X.XX.", "XX.X.XX.", "........"),
    G('n', "........", "........", "XX.XXX..", "XXX..XX.", "XX...XX.",
      "XX...XX.", "XX...XX.", "........"),
    G('o', "........", "........", ".XXXXX..", "XX...XX.", "XX...XX.",
      "XX...XX.", ".XXXXX..", "........"),
    G('p', "........", "........", "XXXXXX..", "XX...XX.", "XX...XX.",
      "XXXXXX..", "XX......", "XX......"),
    G('q', "........", "........", ".XXXXXX.", "XX...XX.", "XX...XX.",
      ".XXXXXX.", ".....XX.", ".....XX."),
    G('r', "........", "........", "XX.XXX..", "XXX..XX.", "XX......",
      "XX......", "XX......", "........"),
    G('s', "........", "........", ".XXXXX..", "XX......", ".XXXXX..",
      ".....XX.", "XXXXXX..", "........"),
    G('t', "........", "..XX....", "XXXXXX..", "..XX....", "..XX....",
      "..XX.XX.", "...XXX..", "........"),
    G('u', "........", "........", "XX...XX.", "XX...XX.", "XX...XX.",
      "XX...XX.", ".XXXXXX.", "........"),
    G('v', "........", "........", "XX...XX.", "XX...XX.", "XX...XX.",
      ".XX.XX..", "..XXX...", "........"),
    G('w', "........", "........", "XX...XX.", "XX.X.XX.", "XX.X.XX.",
      "XXXXXXX.", ".XX.XX..", "........"),
    G('x', "........", "........", "XX...XX.", ".XX.XX..", "..XXX...",
      ".XX.XX..", "XX...XX.", "........"),
    G('y', "........", "........", "XX...XX.", "XX...XX.", "XX...XX.",
      ".XXXXXX.", ".....XX.", ".XXXXX.."),
    G('z', "........", "........", "XXXXXXX.", "....XX..", "...XX...",
      ".XX.....", "XXXXXXX.", "........"),
    G('{', "...XXX..", "..XX....", "..XX....", "XXX.....", "..XX....",
      "..XX....", "...XXX..", "........"),
    G('|', "..XX....", "..XX....", "..XX....", "..XX....", "..XX....",
      "..XX....", "..XX....", "........"),
    G('}', "XXX.....", "..XX....", "..XX....", "...XXX..", "..XX....",
      "..XX....", "XXX.....", "........"),
    G('~', "........", ".XXX.XX.", "XX.XXX..", "........", "........",
      "........", "........", "........"),
}};

// The table must list the characters in order, one for each code.
consteval bool InCodeOrder() {
  for (std::size_t i = 0; i < kGlyphs.size(); ++i) {
    if (kGlyphs[i].character != kFirst + i) return false;
  }
  return true;
}
static_assert(InCodeOrder(), "glyphs out of order or missing");

constexpr Rows kBlank{};

}  // namespace

std::span<const std::uint8_t, 8> FontGlyph(unsigned char c) {
  if (c < kFirst || c > kLast) return kBlank;
  return kGlyphs[c - kFirst].rows;
}

}  // namespace platform
