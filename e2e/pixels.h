// The program's 320x200 screen and its 8x8 text cells, read back from a
// capture of its window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);
// Each component within `tolerance` of the other's.
bool Near(Rgb a, Rgb b, int tolerance);

// A capture of a window's contents.
class Image {
 public:
  Image(int width, int height, std::vector<Rgb> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
  }

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// Where the centre of pixel (x, y) of the 320x200 screen lands in a window of
// the given size, the screen being shown on the largest centred 4:3 area.
struct Point {
  int x = 0, y = 0;
};
Point ScreenPixelCentre(int windowWidth, int windowHeight, int x, int y);
// The colour shown for pixel (x, y) of the screen.
Rgb ScreenPixel(const Image& window, int x, int y);

// The 8x8 text cell at row 1-25, column 1-40 read from the window: eight rows
// top first, bit 7 the leftmost pixel, a bit set where the pixel is the ink
// colour.
std::array<std::uint8_t, 8> ReadCellBits(const Image& window, int row,
                                         int column, Rgb ink);
// The printable character whose glyph the cell shows, or nullopt.
std::optional<char> ReadCell(const Image& window, int row, int column, Rgb ink);
// A whole text row, trailing blanks dropped; a cell that is no character
// reads as '\x7f'.
std::string ReadTextRow(const Image& window, int row, Rgb ink);

}  // namespace e2e
