#include "platform/shown_colours.h"

#include "platform/platform.h"

namespace platform::window {

std::uint32_t PackPixel(const PixelLayout& layout, std::uint8_t red,
                        std::uint8_t green, std::uint8_t blue) {
  return layout.fixedBits | std::uint32_t{red} << layout.redShift |
         std::uint32_t{green} << layout.greenShift |
         std::uint32_t{blue} << layout.blueShift;
}

Colours ShownColours(std::span<const std::uint8_t, 768> palette,
                     const PixelLayout& layout) {
  Colours colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = PackPixel(layout, ShownComponent(palette[3 * i]),
                           ShownComponent(palette[3 * i + 1]),
                           ShownComponent(palette[3 * i + 2]));
  }
  return colours;
}

}  // namespace platform::window
