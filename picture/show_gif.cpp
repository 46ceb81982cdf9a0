// The GIF stream reader: checks a GIF87a file's header, skips extension
// blocks, loads the global colour map into the palette, fills the screen with
// the background colour and hands the first image's raster to DecodeRaster.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "picture/raster.h"
#include "platform/platform.h"

namespace picture {

namespace {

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

// From the signature on.  `buffer` takes every raw read, so it holds the last
// bytes read when the image is handed over.
void ShowOpenGif(platform::File file, std::unique_ptr<LzwTables> tables,
                 std::string& buffer) {
  ReadRaw(file, buffer, 6);
  if (buffer != "GIF87a") Reject("Not a GIF87a file.");

  // The logical screen size has no effect: the image is placed by its own
  // position.
  ReadField(file);
  ReadField(file);
  const std::uint8_t screenFlags = ReadByte(file);
  const int colourCount = 1 << ((screenFlags & 7) + 1);
  const bool hasColourMap = (screenFlags & kGlobalColourMapFlag) != 0;
  const std::uint8_t background = ReadByte(file);
  if (ReadByte(file) != 0) Reject("Bad screen descriptor.");

  std::string colourMap;
  if (hasColourMap) {
    ReadRaw(file, buffer, 3 * static_cast<std::size_t>(colourCount));
    colourMap = buffer;
  }

  for (;;) {
    const std::uint8_t introducer = ReadByte(file);
    if (introducer == kImageIntroducer) break;
    if (introducer != kExtensionIntroducer) Reject("Unknown extension type.");
    ReadByte(file);  // the function code, whatever it is
    for (;;) {
      const std::uint8_t length = ReadByte(file);
      ReadRaw(file, buffer, length);
      if (length == 0) break;
    }
  }

  const std::int16_t left = ReadField(file);
  const std::int16_t top = ReadField(file);
  const std::int16_t width = ReadField(file);
  const std::int16_t height = ReadField(file);
  const std::uint8_t imageFlags = ReadByte(file);
  if ((imageFlags & kLocalColourMapFlag) != 0)
    Reject("Can't handle local colormaps.");
  const bool interlaced = (imageFlags & kInterlacedFlag) != 0;
  const int minCodeSize = ReadByte(file);

  // The first change of the screen: every message above is printed on the
  // caller's screen.
  platform::SetDisplayMode(platform::kGraphicsMode);
  if (hasColourMap) {
    // 8-bit components become the palette's 6-bit ones.  Entries from the
    // colour count up keep what the mode set gave them.
    std::vector<std::uint8_t> rgb(colourMap.size());
    for (std::size_t i = 0; i < colourMap.size(); ++i)
      rgb[i] = static_cast<std::uint8_t>(
          static_cast<unsigned char>(colourMap[i]) / 4);
    platform::PaletteLoad(0, rgb);
  }
  platform::FilledBox(0, 0, platform::kWidth - 1, platform::kHeight - 1,
                      background);

  DecodeRaster(std::move(file), std::move(tables), left, top, width, height,
               interlaced, minCodeSize);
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

void ShowGif(platform::File file) { ShowGif(std::move(file), MakeLzwTables()); }

void ShowGif(platform::File file, std::unique_ptr<LzwTables> tables) {
  std::string buffer;
  ShowOpenGif(std::move(file), std::move(tables), buffer);
}

}  // namespace picture
