// The walk through the rows of an image, plain or in four interlaced passes.
#include <algorithm>
#include <array>

#include "picture/private/pixel_cursor.h"

namespace picture::detail {

namespace {

constexpr int kLastRow = platform::kHeight - 1;

// Interlaced rows come in four passes: first row (from the image's top) and
// step of each.
constexpr std::array<int, 4> kPassFirstRow = {0, 4, 2, 1};
constexpr std::array<int, 4> kPassStep = {8, 8, 4, 2};

}  // namespace

RowWalk::RowWalk(const ImageDescriptor& image, std::uint8_t* screen)
    : y_(image.top),
      left_(image.left),
      top_(image.top),
      bottom_(top_ + image.height),
      rightEdge_(left_ + image.width),
      passStep_(kPassStep[0]),
      interlaced_(image.interlaced),
      screen_(screen) {}

RowStart RowWalk::Start() const {
  const bool onScreen = y_ >= 0 && y_ <= kLastRow;
  // From x = left on, a store lands on the visible part of the row while it
  // ends at or before column 320 and, when x is going to meet the right
  // edge, before it.  On other rows nothing is stored directly (x may be
  // negative there).
  std::int64_t fastEnd = std::numeric_limits<std::int64_t>::min();
  if (onScreen && left_ >= 0)
    fastEnd = rightEdge_ > left_
                  ? std::min<std::int64_t>(platform::kWidth, rightEdge_ - 1)
                  : platform::kWidth;
  return {left_, onScreen ? screen_ + platform::kWidth * y_ : screen_,
          onScreen ? std::uint64_t{platform::kWidth} : 0, fastEnd,
          y_ > kLastRow};
}

RowStart RowWalk::Advance() {
  if (!interlaced_) {
    y_ += 1;
  } else {
    y_ += passStep_;
    // A pass whose first row lies at or below the bottom is skipped at once;
    // after pass 3 the step stays.
    while (y_ >= bottom_ && pass_ < 3) {
      ++pass_;
      y_ = top_ + kPassFirstRow[pass_];
      passStep_ = kPassStep[pass_];
    }
  }
  return Start();
}

}  // namespace picture::detail
