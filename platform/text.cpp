// The 8x8 text layer: cursor, printing, wrapping and scrolling.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/state.h"

namespace platform {
namespace detail {

namespace {

constexpr std::uint8_t kInk = 15;
constexpr std::uint8_t kPaper = 0;

void ScrollUp() {
  auto& d = TheDisplay();
  constexpr std::size_t kRowBytes = 8 * kWidth;
  std::memmove(d.pixels.data(), d.pixels.data() + kRowBytes,
               d.pixels.size() - kRowBytes);
  std::fill(d.pixels.end() - kRowBytes, d.pixels.end(), kPaper);
  ++d.scrolls;
}

}  // namespace

void DrawCell(int row, int column, unsigned char c) {
  auto& d = TheDisplay();
  const auto glyph = FontGlyph(c);
  std::uint8_t* cell =
      d.pixels.data() + (row - 1) * 8 * kWidth + (column - 1) * 8;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x)
      cell[y * kWidth + x] = (glyph[y] & (0x80 >> x)) ? kInk : kPaper;
  }
}

void NewLine() {
  auto& d = TheDisplay();
  d.column = 1;
  if (d.row < kTextRows) {
    ++d.row;
  } else if (d.mode == kGraphicsMode) {
    ScrollUp();
  }
}

void PutChar(unsigned char c) {
  auto& d = TheDisplay();
  if (d.column > kTextColumns) NewLine();
  DrawCell(d.row, d.column, c);
  ++d.column;
}

}  // namespace detail

void TextCursor(int row, int column) {
  auto& d = detail::TheDisplay();
  d.row = std::clamp(row, 1, kTextRows);
  d.column = std::clamp(column, 1, kTextColumns);
}

int CursorRow() { return detail::TheDisplay().row; }
int CursorColumn() { return detail::TheDisplay().column; }

void Print(std::string_view text, bool endLine) {
  auto& d = detail::TheDisplay();
  if (d.mode != kGraphicsMode) {
    if (d.host) {
      std::string out(text);
      if (endLine) out += '\n';
      d.host->WriteTerminal(out);
    }
    return;
  }
  for (char c : text) detail::PutChar(static_cast<unsigned char>(c));
  if (endLine) detail::NewLine();
  detail::Touch();
}

}  // namespace platform
