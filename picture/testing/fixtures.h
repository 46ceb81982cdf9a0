// The table of small GIF files that the picture tests show, each with what
// it must give; the fuzz seeds are the same files.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "picture/writer/gif_writer.h"

namespace picture::testing {

// The pictures are made with the project's GIF writer.
using writer::Bytes;
using writer::CodeStream;
using writer::GifBuilder;
using writer::ImageDescriptor;

enum class Ending {
  kShown,    // ShowGif returns
  kMessage,  // one line printed, then the program ends
  kError,    // the program ends with a fatal error
};

// A row of pixels drawn from (x, y) to the right.
struct Run {
  int x;
  int y;
  std::vector<int> colours;
};

struct Fixture {
  std::string name;
  Bytes gif;
  Ending ending = Ending::kShown;
  std::string text;       // the line printed, or the fatal error's message
  int background = 9;     // the screen's fill
  std::vector<Run> runs;  // what is drawn over it
};

// A failing case names itself by its name, not by its bytes.
inline void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

inline constexpr int kBackground = 9;

inline Fixture Case(std::string name) {
  Fixture f;
  f.name = std::move(name);
  return f;
}

// Header without a colour map, one image, trailer.
inline Bytes OneImage(const ImageDescriptor& d, const CodeStream& codes,
                      int background = kBackground) {
  GifBuilder b;
  b.Header(0x00, static_cast<std::uint8_t>(background))
      .Image(d, codes)
      .Trailer();
  return b.bytes();
}

// The image's data without its terminator, and nothing after it: the file
// ends where the codes end.
inline Bytes CutAfterCodes(const ImageDescriptor& d, const CodeStream& codes) {
  GifBuilder b;
  b.Header(0x00, kBackground).Descriptor(d).Byte(codes.MinCodeSize());
  b.Data(codes.bytes(), 255, false);
  return b.bytes();
}

// Pixels in plain row order from (left, top), rows of `width`.
inline std::vector<Run> Rows(const std::vector<int>& pixels, int left, int top,
                             int width) {
  std::vector<Run> runs;
  for (std::size_t at = 0; at < pixels.size();
       at += static_cast<std::size_t>(width)) {
    const std::size_t end =
        std::min(pixels.size(), at + static_cast<std::size_t>(width));
    runs.push_back(
        {left, top + static_cast<int>(at) / width,
         std::vector<int>(pixels.begin() + static_cast<std::ptrdiff_t>(at),
                          pixels.begin() + static_cast<std::ptrdiff_t>(end))});
  }
  return runs;
}

inline CodeStream Literals(int minCodeSize, const std::vector<int>& pixels,
                           bool end = true) {
  CodeStream c(minCodeSize);
  c.Clear();
  for (int p : pixels) c.Code(p);
  if (end) c.End();
  return c;
}

inline std::vector<int> Iota(int n, int from = 0) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back((from + i) % 256);
  return v;
}

// A one-column interlaced image of `height` rows at `top` whose stored row k
// has colour k: the rows it fills, in the order of the four passes.
inline Fixture InterlacedColumn(std::string name, int top, int height,
                                int storedRows, const std::vector<int>& order,
                                bool endCode) {
  Fixture f = Case(std::move(name));
  const ImageDescriptor d{0, top, 1, height, 0x40};
  const CodeStream c = Literals(8, Iota(storedRows), endCode);
  f.gif = endCode ? OneImage(d, c) : CutAfterCodes(d, c);
  for (std::size_t k = 0; k < order.size(); ++k)
    f.runs.push_back({0, order[k], {static_cast<int>(k) % 256}});
  return f;
}

inline std::vector<int> Range(int first, int last, int step) {
  std::vector<int> v;
  for (int r = first; r <= last; r += step) v.push_back(r);
  return v;
}

inline std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// Clear, two literal pixels a and b, the first free code ("a b") and the
// code equal to the next free one ("a b a"), end.
inline Fixture MinCodeSizeCase(int s, int a, int b) {
  CodeStream c(s);
  c.Clear().Code(a).Code(b);
  c.Code(c.FirstFree());
  c.Code(c.NextFree());
  c.End();
  Fixture f = Case("min code size " + std::to_string(s));
  f.gif = OneImage({0, 0, 16, 1}, c);
  const int la = a & 0xFF, lb = b & 0xFF;
  f.runs = {{0, 0, {la, lb, la, lb, la, lb, la}}};
  return f;
}

inline std::vector<Fixture> Fixtures() {
  std::vector<Fixture> all;
  auto add = [&](Fixture f) { all.push_back(std::move(f)); };

  // --- Placement -----------------------------------------------------------
  {
    Fixture f = Case("image at an offset");
    f.gif = OneImage({5, 7, 3, 2}, Literals(8, {1, 2, 3, 4, 5, 6}));
    f.runs = Rows({1, 2, 3, 4, 5, 6}, 5, 7, 3);
    add(f);
  }
  {
    // Columns from 320 on are dropped; rows still advance at the image's own
    // right edge.
    Fixture f = Case("image reaching past column 319");
    f.gif = OneImage({318, 20, 4, 2}, Literals(8, {1, 2, 3, 4, 5, 6, 7, 8}));
    f.runs = {{318, 20, {1, 2}}, {318, 21, {5, 6}}};
    add(f);
  }
  {
    // Left 65534 is -2: the image starts two columns left of the screen.
    Fixture f = Case("left of 32768 and more counts as negative");
    f.gif = OneImage({0xFFFE, 30, 4, 2}, Literals(8, {1, 2, 3, 4, 5, 6, 7, 8}));
    f.runs = {{0, 30, {3, 4}}, {0, 31, {7, 8}}};
    add(f);
  }
  {
    // Top 65535 is -1: the first row is above the screen.
    Fixture f = Case("top of 32768 and more counts as negative");
    f.gif = OneImage({3, 0xFFFF, 2, 3}, Literals(8, {1, 2, 3, 4, 5, 6}));
    f.runs = {{3, 0, {3, 4}}, {3, 1, {5, 6}}};
    add(f);
  }
  {
    // Width 0: x never equals the right edge, so every pixel stays on the
    // first row, and those from column 320 on are dropped.
    Fixture f = Case("width 0 keeps one row");
    const std::vector<int> pixels = Iota(330, 1);
    f.gif = OneImage({10, 50, 0, 5}, Literals(8, pixels));
    f.runs = {{10, 50, std::vector<int>(pixels.begin(), pixels.begin() + 310)}};
    add(f);
  }
  {
    // Surplus data before the end code goes on below the image.
    Fixture f = Case("surplus data below the image");
    f.gif = OneImage({0, 0, 2, 1}, Literals(8, {1, 2, 3, 4, 5}));
    f.runs = Rows({1, 2, 3, 4, 5}, 0, 0, 2);
    add(f);
  }
  {
    // A 1x1 image whose surplus data fills a column down to row 199: the
    // codes past its one pixel add more entries than the table first has
    // room for.
    Fixture f = Case("surplus data below a 1x1 image down to row 199");
    const std::vector<int> pixels = Iota(230, 1);
    f.gif = OneImage({0, 0, 1, 1}, Literals(8, pixels));
    f.runs =
        Rows(std::vector<int>(pixels.begin(), pixels.begin() + 200), 0, 0, 1);
    add(f);
  }

  // --- Interlace -----------------------------------------------------------
  {
    // After its one row the cursor skips passes 1 and 2 and goes on at
    // row 11, where surplus data lands.
    Fixture f = Case("interlaced 1 row at top 10");
    f.gif = OneImage({0, 10, 3, 1, 0x40}, Literals(8, {1, 2, 3, 4, 5, 6}));
    f.runs = {{0, 10, {1, 2, 3}}, {0, 11, {4, 5, 6}}};
    add(f);
  }
  {
    Fixture f = Case("interlaced 2 rows at top 10");
    f.gif = OneImage({0, 10, 2, 2, 0x40}, Literals(8, {1, 2, 3, 4}));
    f.runs = {{0, 10, {1, 2}}, {0, 11, {3, 4}}};
    add(f);
  }
  {
    Fixture f = Case("interlaced 3 rows at top 10");
    f.gif = OneImage({0, 10, 2, 3, 0x40}, Literals(8, {1, 2, 3, 4, 5, 6}));
    f.runs = {{0, 10, {1, 2}}, {0, 12, {3, 4}}, {0, 11, {5, 6}}};
    add(f);
  }
  add(InterlacedColumn("interlaced 12 rows at top 0", 0, 12, 12,
                       {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9, 11}, true));
  // 200 rows end after row 199 although the data has no end code.
  add(InterlacedColumn("interlaced 200 rows, no end code", 0, 200, 200,
                       Concat({Range(0, 192, 8), Range(4, 196, 8),
                               Range(2, 198, 4), Range(1, 199, 2)}),
                       false));
  // The cursor passes row 199 in the first pass: rows 0, 8, ..., 192 only,
  // and nothing after the code of row 192 is read.
  add(InterlacedColumn("interlaced 240 rows at top 0", 0, 240, 25,
                       Range(0, 192, 8), false));

  // --- End of the screen ---------------------------------------------------
  {
    Fixture f = Case("rows reaching row 199, no end code");
    f.gif = CutAfterCodes({10, 198, 2, 5}, Literals(8, {1, 2, 3, 4}, false));
    f.runs = {{10, 198, {1, 2}}, {10, 199, {3, 4}}};
    add(f);
  }
  {
    // The string "1 2" of code 258 starts on row 199 and ends below it: all
    // of it is placed, the part below dropped, then decoding ends.
    Fixture f = Case("last string crossing row 199");
    CodeStream c(8);
    c.Clear().Pixels({1, 2}).Code(258);
    f.gif = CutAfterCodes({0, 199, 3, 4}, c);
    f.runs = {{0, 199, {1, 2, 1}}};
    add(f);
  }

  // --- Codes ---------------------------------------------------------------
  {
    // 7 = next free: "2" + its first pixel; 9 = next free: "1 2" + "1".
    Fixture f = Case("code equal to the next free code");
    CodeStream c(2);
    c.Clear().Pixels({1, 2}).Code(7).Code(6).Code(9).End();
    f.gif = OneImage({0, 0, 10, 1}, c);
    f.runs = {{0, 0, {1, 2, 2, 2, 1, 2, 1, 2, 1}}};
    add(f);
  }
  {
    // The second clear is the pixel after the first: colour 0.  Then 258 is
    // the next free code: that "0" twice.
    Fixture f = Case("two clear codes in a row");
    CodeStream c(8);
    c.Clear().Clear().Code(258).Code(3).End();
    f.gif = OneImage({0, 0, 5, 1}, c);
    f.runs = {{0, 0, {0, 0, 0, 3}}};
    add(f);
  }
  {
    // The end code after a clear is drawn (colour 1) and ends decoding; the
    // codes after it are not drawn.
    Fixture f = Case("end code right after a clear code");
    CodeStream c(8);
    c.Clear().End().Pixels({5, 6}).End();
    f.gif = OneImage({0, 0, 4, 1}, c);
    f.runs = {{0, 0, {1}}};
    add(f);
  }
  {
    Fixture f = Case("code above the next free code");
    CodeStream c(8);
    c.Clear().Pixels({1, 2}).Code(260).Code(3).End();
    f.gif = OneImage({0, 0, 5, 1}, c);
    f.runs = {{0, 0, {1, 2}}};
    add(f);
  }
  {
    Fixture f = Case("code above the next free code first");
    CodeStream c(8);
    c.Code(259).Code(3).End();
    f.gif = OneImage({0, 0, 5, 1}, c);
    add(f);
  }
  {
    // The first code adds entry 258 with prefix 0: "0 3".
    Fixture f = Case("stream without a leading clear code");
    CodeStream c(8);
    c.Code(3).Code(258).End();
    f.gif = OneImage({0, 0, 5, 1}, c);
    f.runs = {{0, 0, {3, 0, 3}}};
    add(f);
  }
  {
    // 4091 literals fill entries 6 to 4095, entry e being (p[e-6], p[e-5]).
    // Codes 4095 and 4094 then decode from the full table at 12 bits and add
    // nothing; a late clear goes back to 3 bits.
    Fixture f = Case("full table followed by a late clear");
    std::vector<int> p;
    for (int j = 0; j <= 4090; ++j) p.push_back((j * 7 / 3) % 4);
    CodeStream c(2);
    c.Clear();
    for (int v : p) c.Code(v);
    c.Code(4095).Code(4094);
    c.Clear().Pixels({3, 2}).Code(6).End();
    f.gif = OneImage({0, 0, 320, 14}, c);
    std::vector<int> pixels = p;
    pixels.insert(pixels.end(),
                  {p[4089], p[4090], p[4088], p[4089], 3, 2, 3, 2});
    f.runs = Rows(pixels, 0, 0, 320);
    add(f);
  }
  add(MinCodeSizeCase(0, 0, 0));
  add(MinCodeSizeCase(1, 1, 0));
  add(MinCodeSizeCase(2, 1, 3));
  // Codes from 256 up to the clear code are pixels of their own.
  add(MinCodeSizeCase(9, 511, 256 + 7));
  add(MinCodeSizeCase(10, 1023, 256 + 7));
  add(MinCodeSizeCase(11, 2047, 1024 + 7));
  for (int size : {12, 13, 255}) {
    // Codes would be wider than 12 bits: nothing is drawn, the screen keeps
    // its background.
    Fixture f = Case("min code size " + std::to_string(size));
    GifBuilder b;
    b.Header(0x00, kBackground).Descriptor({0, 0, 4, 1}).Byte(size);
    b.Data(Literals(8, {1, 2, 3}).bytes()).Trailer();
    f.gif = b.bytes();
    add(f);
  }
  {
    Fixture f = Case("data running out before the end code");
    f.gif = OneImage({0, 0, 10, 2}, Literals(8, {1, 2, 3}, false));
    f.ending = Ending::kError;
    f.text = "Illegal function call";
    f.runs = {{0, 0, {1, 2, 3}}};
    add(f);
  }
  {
    // One byte a block: codes span sub-blocks; then the file just ends.
    Fixture f = Case("file ending inside the raster");
    GifBuilder b;
    b.Header(0x00, kBackground).Descriptor({0, 0, 10, 2}).Byte(8);
    b.Data(Literals(8, {4, 5, 6, 7}, false).bytes(), 1, false);
    f.gif = b.bytes();
    f.ending = Ending::kError;
    f.text = "Illegal function call";
    f.runs = {{0, 0, {4, 5, 6, 7}}};
    add(f);
  }

  // --- Decoding ending right after a short string ------------------------
  // A short string is stored with more bytes than it has pixels; when
  // decoding ends before the row's later strings are drawn, the pixels
  // after the cursor must still show the fill colour, however it ends.
  // "1", "2", then 258 = "1 2", which ends at x = 4.
  {
    Fixture f = Case("end code right after a short string");
    CodeStream c(8);
    c.Clear().Pixels({1, 2}).Code(258).End();
    f.gif = OneImage({0, 0, 32, 2}, c);
    f.runs = {{0, 0, {1, 2, 1, 2}}};
    add(f);
  }
  {
    Fixture f =
        Case("code above the next free code right after a short string");
    CodeStream c(8);
    c.Clear().Pixels({3, 4, 5}).Code(259).Code(300).Code(3).End();
    f.gif = OneImage({40, 10, 32, 2}, c);
    f.runs = {{40, 10, {3, 4, 5, 4, 5}}};
    add(f);
  }
  // Whether the last string before the data runs out is drawn by the
  // decoder's fast loop or its general step depends on where the batches
  // of codes end: a range of counts meets both.
  for (int n = 3; n <= 11; ++n) {
    Fixture f = Case("data running out right after " + std::to_string(n) +
                     " short strings");
    f.gif = CutAfterCodes({0, 20, 32, 2}, Literals(8, Iota(n, 1), false));
    f.ending = Ending::kError;
    f.text = "Illegal function call";
    f.runs = {{0, 20, Iota(n, 1)}};
    add(f);
  }
  {
    // Rows of 24 after a first row drawn in full: the second row ends
    // after 7 pixels of short strings, the last one at x = 5.
    Fixture f = Case("end code right after a short string on a later row");
    CodeStream c(8);
    c.Clear();
    for (int x = 0; x < 24; ++x) c.Code(x % 2 == 0 ? 8 : 11);
    c.Pixels({1, 2, 3, 4, 5}).Code(c.NextFree() - 1).End();
    f.gif = OneImage({100, 50, 24, 3}, c);
    std::vector<int> first;
    for (int x = 0; x < 24; ++x) first.push_back(x % 2 == 0 ? 8 : 11);
    f.runs = {{100, 50, first}, {100, 51, {1, 2, 3, 4, 5, 4, 5}}};
    add(f);
  }

  // --- Stream reader -------------------------------------------------------
  auto message = [&](std::string name, Bytes gif, std::string text) {
    Fixture f = Case(std::move(name));
    f.gif = std::move(gif);
    f.ending = Ending::kMessage;
    f.text = std::move(text);
    add(f);
  };
  const CodeStream small = Literals(8, {1, 2, 3});
  const ImageDescriptor smallImage{0, 0, 3, 1};
  {
    GifBuilder b;
    b.Header(0x00, 0, "GIF89a").Image(smallImage, small).Trailer();
    message("GIF89a signature", b.bytes(), "Not a GIF87a file.");
  }
  {
    GifBuilder b;
    b.Header(0x00, 0, "gif87a").Image(smallImage, small).Trailer();
    message("lower-case signature", b.bytes(), "Not a GIF87a file.");
  }
  message("empty file", {}, "Not a GIF87a file.");
  message("file shorter than the signature", {'G', 'I', 'F', '8', '7'},
          "Not a GIF87a file.");
  {
    GifBuilder b;
    b.Header(0x00, 0, "GIF87a", 1).Image(smallImage, small).Trailer();
    message("last byte of the screen descriptor not 0", b.bytes(),
            "Bad screen descriptor.");
  }
  {
    GifBuilder b;
    b.Header(0x00).Trailer();
    message("trailer first", b.bytes(), "Unknown extension type.");
  }
  {
    GifBuilder b;
    b.Header(0x81).ColourMap(4);
    message("file ending after the colour map", b.bytes(),
            "Unknown extension type.");
  }
  {
    GifBuilder b;
    b.Header(0x00).Byte(0x21).Byte(0xFE).Byte(10).Text("abc");
    message("file ending inside an extension", b.bytes(),
            "Unknown extension type.");
  }
  {
    GifBuilder b;
    b.Header(0x00).Descriptor({0, 0, 3, 1, 0x80}).Byte(8).Data(small.bytes());
    message("local colour map", b.bytes(), "Can't handle local colormaps.");
  }
  {
    GifBuilder b;
    b.Header(0x87)
        .ColourMap(256)
        .Descriptor({0, 0, 3, 1, 0xC7})
        .Byte(8)
        .ColourMap(256);
    message("interlaced image with a local colour map", b.bytes(),
            "Can't handle local colormaps.");
  }
  {
    // Function codes, and sub-blocks holding ',' bytes, are skipped whatever
    // they are.
    Fixture f = Case("extension blocks with and without sub-blocks");
    GifBuilder b;
    b.Header(0x00, kBackground)
        .Extension(0xF9, {{0x00, 0x2C, 0x2C, 0x00}})
        .Extension(0x2C, {})
        .Extension(0xFE, {Bytes(255, ','), Bytes(1, '!'), Bytes(7, 0)})
        .Image({4, 4, 2, 1}, Literals(8, {7, 8}))
        .Trailer();
    f.gif = b.bytes();
    f.runs = {{4, 4, {7, 8}}};
    add(f);
  }
  {
    Fixture f = Case("several images show the first");
    GifBuilder b;
    b.Header(0x00, kBackground)
        .Image({4, 4, 2, 1}, Literals(8, {7, 8}))
        .Image({0, 0, 2, 1}, Literals(8, {5, 6}))
        .Image({4, 4, 2, 1}, Literals(8, {1, 1}))
        .Trailer();
    f.gif = b.bytes();
    f.runs = {{4, 4, {7, 8}}};
    add(f);
  }
  {
    // The logical screen size has no effect.
    Fixture f = Case("logical screen size ignored");
    GifBuilder b;
    b.Header(0x00, kBackground, "GIF87a", 0, 7, 65535)
        .Image({300, 190, 2, 1}, Literals(8, {7, 8}))
        .Trailer();
    f.gif = b.bytes();
    f.runs = {{300, 190, {7, 8}}};
    add(f);
  }
  return all;
}

}  // namespace picture::testing
