// The GIF stream reader: checks a GIF87a file's header, skips extension
// blocks, loads the global colour map into the palette, fills the screen with
// the background colour and hands the first image's raster to DecodeRaster.
// Each part of the format has its stage below, in the order of the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "picture/private/raster.h"
#include "platform/platform.h"

namespace picture {

namespace {

constexpr std::string_view kSignature = "GIF87a";
constexpr std::uint8_t kImageIntroducer = 0x2C;      // ','
constexpr std::uint8_t kExtensionIntroducer = 0x21;  // '!'
constexpr std::uint8_t kGlobalColourMapFlag = 0x80;
constexpr std::uint8_t kLocalColourMapFlag = 0x80;
constexpr std::uint8_t kInterlacedFlag = 0x40;

// A file the reader cannot handle: one line on the screen as the caller left
// it, and the program ends (the file is closed on the way out).
[[noreturn]] void Reject(std::string_view message) {
  platform::Print(message, true);
  platform::End();
}

std::int16_t ReadField(platform::File& file) {
  const std::uint8_t low = ReadByte(file);
  const std::uint8_t high = ReadByte(file);
  // Stored as 16-bit two's complement: 32768 and more read as negative.
  return static_cast<std::int16_t>(low | (high << 8));
}

// One read of n raw bytes into the buffer text.
void ReadRaw(platform::File& file, std::string& buffer, std::size_t n) {
  buffer.resize(n);
  file.Read(std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), n));
}

// What the screen descriptor says that the reader uses.
struct LogicalScreen {
  int colourCount = 2;
  bool hasColourMap = false;
  std::uint8_t background = 0;
};

void ReadSignature(platform::File& file, std::string& buffer) {
  ReadRaw(file, buffer, kSignature.size());
  if (buffer != kSignature) Reject("Not a GIF87a file.");
}

LogicalScreen ReadScreenDescriptor(platform::File& file) {
  // The logical screen size has no effect: the image is placed by its own
  // position.
  ReadField(file);
  ReadField(file);
  const std::uint8_t flags = ReadByte(file);
  LogicalScreen screen;
  screen.colourCount = 1 << ((flags & 7) + 1);
  screen.hasColourMap = (flags & kGlobalColourMapFlag) != 0;
  screen.background = ReadByte(file);
  if (ReadByte(file) != 0) Reject("Bad screen descriptor.");
  return screen;
}

// The global colour map, 3 bytes an entry, in one read; empty when the file
// has none.
std::string ReadGlobalColourMap(platform::File& file,
                                const LogicalScreen& screen,
                                std::string& buffer) {
  if (!screen.hasColourMap) return {};
  ReadRaw(file, buffer, 3 * static_cast<std::size_t>(screen.colourCount));
  return buffer;
}

// Skips extension blocks, whatever their function code, up to the first
// image's introducer.
void SkipToImage(platform::File& file, std::string& buffer) {
  for (;;) {
    const std::uint8_t introducer = ReadByte(file);
    if (introducer == kImageIntroducer) return;
    if (introducer != kExtensionIntroducer) Reject("Unknown extension type.");
    ReadByte(file);  // the function code
    for (;;) {
      const std::uint8_t length = ReadByte(file);
      ReadRaw(file, buffer, length);
      if (length == 0) break;
    }
  }
}

// The image descriptor, and the LZW minimum code size after it.
ImageDescriptor ReadImageDescriptor(platform::File& file) {
  ImageDescriptor image;
  image.left = ReadField(file);
  image.top = ReadField(file);
  image.width = ReadField(file);
  image.height = ReadField(file);
  const std::uint8_t flags = ReadByte(file);
  if ((flags & kLocalColourMapFlag) != 0)
    Reject("Can't handle local colormaps.");
  image.interlaced = (flags & kInterlacedFlag) != 0;
  image.minCodeSize = ReadByte(file);
  return image;
}

// The first change of the screen: every message of the stages before is
// printed on the caller's screen.
void PrepareScreen(const LogicalScreen& screen, std::string_view colourMap) {
  // Entering the mode clears the screen to 0, which is already the fill of
  // a background of 0: the screen is then stored once, not twice.
  const bool cleared = platform::DisplayMode() != platform::kGraphicsMode;
  platform::SetDisplayMode(platform::kGraphicsMode);
  if (!colourMap.empty()) {
    // 8-bit components become the palette's 6-bit ones.  Entries from the
    // colour count up keep what the mode set gave them.
    std::vector<std::uint8_t> rgb(colourMap.size());
    for (std::size_t i = 0; i < colourMap.size(); ++i)
      rgb[i] = static_cast<std::uint8_t>(
          static_cast<unsigned char>(colourMap[i]) / 4);
    platform::PaletteLoad(0, rgb);
  }
  if (!cleared || screen.background != 0)
    platform::FilledBox(0, 0, platform::kWidth - 1, platform::kHeight - 1,
                        screen.background);
}

// From the signature on.  `buffer` takes every raw read, so it holds the last
// bytes read when the image is handed over.
void ShowOpenGif(platform::File file, std::unique_ptr<LzwTables> tables,
                 std::string& buffer) {
  ReadSignature(file, buffer);
  const LogicalScreen screen = ReadScreenDescriptor(file);
  const std::string colourMap = ReadGlobalColourMap(file, screen, buffer);
  SkipToImage(file, buffer);
  const ImageDescriptor image = ReadImageDescriptor(file);
  PrepareScreen(screen, colourMap);
  DecodeRaster(std::move(file), std::move(tables), image, screen.background);
}

}  // namespace

void ShowGif(std::string& name) {
  // The decoder's tables come first, before the name is looked at.
  auto tables = MakeLzwTables();
  if (name.empty()) {
    name = platform::LineInput("GIF file", true);
    if (name.empty()) platform::End();
  }
  // A dot anywhere, also in a directory part, counts as an extension.
  if (name.find('.') == std::string::npos) name += ".gif";
  platform::File file(name);
  ShowOpenGif(std::move(file), std::move(tables), name);
}

void ShowGif(platform::File file) {
  std::string buffer;
  ShowOpenGif(std::move(file), MakeLzwTables(), buffer);
}

}  // namespace picture
