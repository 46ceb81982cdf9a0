// Reading the program's screen and its text cells back from a window capture.
#include "e2e/pixels.h"

#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"

namespace e2e {

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

bool Near(Rgb a, Rgb b, int tolerance) {
  auto close = [tolerance](int x, int y) {
    return std::abs(x - y) <= tolerance;
  };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

Point ScreenPixelCentre(int windowWidth, int windowHeight, int x, int y) {
  int w = windowWidth, h = windowHeight;
  if (windowWidth * 3 >= windowHeight * 4) {
    w = windowHeight * 4 / 3;
  } else {
    h = windowWidth * 3 / 4;
  }
  const int left = (windowWidth - w) / 2;
  const int top = (windowHeight - h) / 2;
  return {left + (2 * x + 1) * w / (2 * platform::kWidth),
          top + (2 * y + 1) * h / (2 * platform::kHeight)};
}

Rgb ScreenPixel(const Image& window, int x, int y) {
  const Point p = ScreenPixelCentre(window.Width(), window.Height(), x, y);
  return window.At(p.x, p.y);
}

std::array<std::uint8_t, 8> ReadCellBits(const Image& window, int row,
                                         int column, Rgb ink) {
  std::array<std::uint8_t, 8> bits{};
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) {
      const Rgb c =
          ScreenPixel(window, 8 * (column - 1) + i, 8 * (row - 1) + j);
      if (Near(c, ink, 48)) bits[static_cast<std::size_t>(j)] |= 0x80 >> i;
    }
  }
  return bits;
}

std::optional<char> ReadCell(const Image& window, int row, int column,
                             Rgb ink) {
  const auto bits = ReadCellBits(window, row, column, ink);
  for (int c = 32; c <= 126; ++c) {
    const auto glyph = platform::FontGlyph(static_cast<unsigned char>(c));
    if (std::equal(glyph.begin(), glyph.end(), bits.begin())) {
      return static_cast<char>(c);
    }
  }
  return std::nullopt;
}

std::string ReadTextRow(const Image& window, int row, Rgb ink) {
  std::string text;
  for (int column = 1; column <= platform::kTextColumns; ++column) {
    text += ReadCell(window, row, column, ink).value_or('\x7f');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace e2e
