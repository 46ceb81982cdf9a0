// Makes QUORVEL's splash picture, assets/vesk.gif: a 320x200 GIF87a file with
// a 256-entry global colour map showing the program's name in big bold
// letters over a colourful plasma, with two lines of small lettering (the
// artwork library draws it).
//
//   make_splash OUTPUT.gif
//
// The file is written with an LZW encoder of our own, so the same bytes come
// out on every machine.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "picture/artwork/artwork.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

class BitWriter {
 public:
  void Put(int code, int width) {
    for (int i = 0; i < width; ++i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((code >> i) & 1)
        bytes_.back() |= static_cast<std::uint8_t>(1 << (bits_ % 8));
      ++bits_;
    }
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  long bits_ = 0;
};

// Codes are written at the width a decoder reads them at: the code after a
// clear adds no table entry, every later one adds one, and the width grows
// once the decoder's next free code passes 2^width - 1.  The encoder's own
// dictionary is one entry ahead of the decoder's, and is cleared (with a
// clear code) when it is full.
std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& pixels,
                              int minCodeSize) {
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  const int firstFree = clear + 2;
  constexpr int kMaxCodes = 4096;

  BitWriter out;
  int width = minCodeSize + 1;
  int decoderNext = firstFree;
  bool afterClear = false;
  auto emit = [&](int code) {
    out.Put(code, width);
    if (afterClear) {
      afterClear = false;
    } else if (code == clear) {
      width = minCodeSize + 1;
      decoderNext = firstFree;
      afterClear = true;
    } else if (code != end && decoderNext < kMaxCodes) {
      ++decoderNext;
      if (decoderNext > (1 << width) - 1 && width < 12) ++width;
    }
  };

  std::vector<std::int16_t> child(static_cast<std::size_t>(kMaxCodes) * 256,
                                  -1);
  int next = firstFree;
  emit(clear);
  int string = pixels.front();
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const int c = pixels[i];
    std::int16_t& slot = child[static_cast<std::size_t>(string) * 256 +
                               static_cast<std::size_t>(c)];
    if (slot >= 0) {
      string = slot;
      continue;
    }
    emit(string);
    if (next < kMaxCodes) {
      slot = static_cast<std::int16_t>(next++);
    } else {
      emit(clear);
      std::fill(child.begin(), child.end(), std::int16_t{-1});
      next = firstFree;
    }
    string = c;
  }
  emit(string);
  emit(end);
  return out.bytes();
}

std::vector<std::uint8_t> MakeGif() {
  std::vector<std::uint8_t> gif;
  auto byte = [&](int b) { gif.push_back(static_cast<std::uint8_t>(b)); };
  auto word = [&](int w) {
    byte(w & 0xFF);
    byte(w >> 8);
  };
  for (char c : std::string_view("GIF87a")) byte(c);
  word(kWidth);
  word(kHeight);
  byte(0xF7);  // global colour map of 256 entries, 8-bit colour resolution
  byte(artwork::kOutline);
  byte(0);
  for (const artwork::Rgb& c : artwork::MakePalette()) {
    byte(artwork::EightBits(c.r));
    byte(artwork::EightBits(c.g));
    byte(artwork::EightBits(c.b));
  }
  byte(0x2C);
  word(0);
  word(0);
  word(kWidth);
  word(kHeight);
  byte(0);
  byte(8);
  const std::vector<std::uint8_t> data = Lzw(artwork::MakeSplash().pixels, 8);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    byte(static_cast<int>(n));
    gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  byte(0);
  byte(0x3B);
  return gif;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_splash OUTPUT.gif\n";
    return 2;
  }
  const std::vector<std::uint8_t> gif = MakeGif();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(gif.data()),
            static_cast<std::streamsize>(gif.size()));
  out.close();
  if (!out) {
    std::cerr << "make_splash: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
