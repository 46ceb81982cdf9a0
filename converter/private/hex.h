// Hex digits as the converter writes them, shared by its own files only.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "converter/converter.h"

namespace converter::hex {

inline constexpr std::string_view kDigits = "0123456789ABCDEF";

// A byte as two upper-case hex digits.
inline void AppendByte(std::string& out, unsigned char byte) {
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// Each upper-case hex digit with the top bit of its nibble set: 0 to 7 become
// 8 to F, 8 to F stay.
inline constexpr std::array<char, 256> kWithTopBit = [] {
  std::array<char, 256> table{};
  for (std::size_t i = 0; i < kDigits.size(); ++i) {
    table[static_cast<unsigned char>(kDigits[i])] = kDigits[i | 8];
  }
  return table;
}();

// The CPU address 8000-FFFF of an upper-case four-digit address: a code
// carries fifteen bits, and the cartridge sees the top one set.
inline void SetTopBit(ShortText& address) {
  address[0] = kWithTopBit[static_cast<unsigned char>(address[0])];
}

}  // namespace converter::hex
