// The sub-block reader: the raster's data sub-blocks joined into a window.
#include <algorithm>
#include <span>

#include "picture/private/bit_reader.h"

namespace picture::detail {

void SubBlockReader::Refill(std::int64_t& position) {
  // What is left moves to the front, with the partly read byte.
  const auto from = static_cast<std::size_t>(position >> 3);
  const auto dataBytes = static_cast<std::size_t>(dataBits_ >> 3);
  std::memmove(window_.data(), window_.data() + from, dataBytes - from);
  std::size_t size = dataBytes - from;
  position &= 7;
  // Then whole sub-blocks, each with one read of its length, while one more
  // surely fits.
  while (size + kMaxSubBlock <= kWindowBytes) {
    // Once a block the window gets a look, so a close ends even a decode
    // that never finishes a row.
    platform::AttendEvents();
    const std::size_t length = file_->ReadByte();
    if (length == 0) {
      ended_ = true;
      break;
    }
    file_->Read(std::span(window_.data() + size, length));
    size += length;
  }
  dataBits_ = static_cast<std::int64_t>(size) * 8;
  std::fill_n(window_.data() + size, kLoadSlack, std::uint8_t{0});
}

SubBlockReader::Batch SubBlockReader::Next(std::int64_t position,
                                           std::int64_t width) {
  if (!ended_ && dataBits_ - position < kRefillBelowBits) Refill(position);
  if (dataBits_ - position >= 2 * kMaxCodeWidth)
    return {position, dataBits_ - kMaxCodeWidth};
  // Near the end of the data: one code at a time, while its bits are there.
  if (dataBits_ - position < width) platform::Fail("Illegal function call");
  return {position, position};
}

}  // namespace picture::detail
