// The palette as a monitor shows it, packed into 32-bit pixels of a given
// layout: what every host that draws the screen in colour hands on.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform::window {

// Where a 32-bit pixel keeps its 8-bit red, green and blue, and the bits it
// always has set (an opaque alpha, say).
struct PixelLayout {
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
  std::uint32_t fixedBits = 0xFF000000u;
};

std::uint32_t PackPixel(const PixelLayout& layout, std::uint8_t red,
                        std::uint8_t green, std::uint8_t blue);

// The 256 palette entries as the monitor shows them, in 32-bit pixels.
using Colours = std::array<std::uint32_t, 256>;
Colours ShownColours(std::span<const std::uint8_t, 768> palette,
                     const PixelLayout& layout);

}  // namespace platform::window
