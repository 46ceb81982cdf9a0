// ShowGif against the plain step-by-step model of the loader on many
// generated files: random geometry (also negative, huge and zero fields),
// both row orders, minimum code sizes 0 to 13, random codes around the next
// free code with clears and end codes, random sub-block sizes and cuts.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture/picture.h"
#include "picture/tests/gif_writer.h"
#include "picture/tests/reference_decoder.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace picture::testing {
namespace {

Bytes RandomGif(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  GifBuilder b;
  const std::uint8_t flags = static_cast<std::uint8_t>(pick(0, 1) ? 0x80 | pick(0, 7) : pick(0, 7));
  b.Header(flags, static_cast<std::uint8_t>(pick(0, 255)));
  if (flags & 0x80) b.ColourMap(1 << ((flags & 7) + 1));
  if (pick(0, 4) == 0) b.Extension(pick(0, 255), {Bytes(static_cast<std::size_t>(pick(0, 9)), 0x2C)});

  ImageDescriptor d;
  const int shape = pick(0, 9);
  if (shape == 0) {  // anything, also negative and huge
    d = {pick(0, 65535), pick(0, 65535), pick(0, 65535), pick(0, 65535)};
  } else if (shape == 1) {  // near the edges of the screen
    d = {pick(300, 330) & 0xFFFF, pick(180, 210), pick(0, 40), pick(0, 40)};
  } else if (shape == 2) {  // negative position
    d = {65536 - pick(1, 20), 65536 - pick(1, 20), pick(1, 60), pick(1, 60)};
  } else {
    d = {pick(0, 100), pick(0, 150), pick(1, 320), pick(1, 200)};
  }
  d.flags = static_cast<std::uint8_t>(pick(0, 1) ? 0x40 : 0);
  const int s = pick(0, 9) == 0 ? pick(0, 13) : (pick(0, 1) ? 8 : pick(2, 7));
  b.Descriptor(d).Byte(s);

  if (s >= 12) {
    b.Data(Bytes(static_cast<std::size_t>(pick(0, 20)), 0x55));
    return b.bytes();
  }
  CodeStream c(s);
  if (pick(0, 5) != 0) c.Clear();
  const int codes = pick(1, 1 << pick(1, 11));
  const int colours = std::min(1 << s, 256);
  // Codes of any value at the width in force are likely above the next free
  // code, which ends decoding; only some files have them.
  const int wild = pick(0, 3) == 0 ? 2 : 0;
  for (int i = 0; i < codes; ++i) {
    const int kind = pick(0, 99 + wild);
    if (kind < 40) c.Code(pick(0, colours - 1));                       // a pixel
    else if (kind < 55) c.Code(pick(std::max(c.FirstFree(), c.NextFree() - 50), c.NextFree()));
    else if (kind < 85) c.Code(pick(c.FirstFree(), c.NextFree()));
    else if (kind < 88) c.Code(c.NextFree());                          // the next free code
    else if (kind < 90) c.Clear();
    else if (kind < 100) c.Code(pick(c.FirstFree(), c.NextFree()));
    else c.Code(pick(0, (1 << c.Width()) - 1));  // anything at this width
  }
  if (pick(0, 3) != 0) c.End();
  b.Data(c.bytes(), static_cast<std::size_t>(pick(0, 3) == 0 ? pick(1, 255) : 255), pick(0, 5) != 0);
  b.Trailer();
  Bytes gif = b.bytes();
  if (pick(0, 7) == 0) gif.resize(static_cast<std::size_t>(pick(0, static_cast<int>(gif.size()))));
  return gif;
}

TEST(Model, ShowGifMatchesTheStepByStepModel) {
  std::mt19937 rng(20240613);
  int pictures = 0, errors = 0, messages = 0;
  for (int i = 0; i < 3000; ++i) {
    const Bytes gif = RandomGif(rng);
    const ModelResult want = ModelShow(gif, platform::DefaultPalette());
    platform::HeadlessHost& host = platform::InstallHeadlessHost();
    std::string ending;
    try {
      ShowGif(platform::File::FromBytes(gif));
    } catch (const platform::ProgramEnd& end) {
      ending = end.message.empty() ? host.Terminal() : end.message;
      if (!ending.empty() && ending.back() == '\n') ending.pop_back();
    }
    ASSERT_EQ(ending, want.ending) << "file " << i;
    if (!want.modeSet) {
      ++messages;
      continue;
    }
    ++(want.ending.empty() ? pictures : errors);
    const auto screen = platform::Screen();
    const auto diff = std::mismatch(screen.begin(), screen.end(), want.screen.begin());
    ASSERT_EQ(diff.first, screen.end())
        << "file " << i << ": pixel " << (diff.first - screen.begin()) << " is "
        << int{*diff.first} << " not " << int{*diff.second};
    const auto palette = platform::Palette();
    ASSERT_TRUE(std::equal(palette.begin(), palette.end(), want.palette.begin())) << "file " << i;
  }
  // The generator reaches every kind of ending.
  EXPECT_GT(pictures, 500);
  EXPECT_GT(errors, 200);
  EXPECT_GT(messages, 50);
}

}  // namespace
}  // namespace picture::testing
