// What checking an item and reading it by a row of the systems table share,
// for the converter's own files only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "converter/converter.h"

namespace converter {

// What 8 hex digits are, in the refusals of them.
inline constexpr std::string_view kRockyCode =
    "8 hex digits are a Pro Action Rocky or Action Replay code";

// Why a checked item has no conversion (a RAM code, 8 hex digits, a
// template), or "" for a code or raw code.
std::string WhyNotConverted(const Item& item);

// "address 0025 is below 8000: a RAM code has no Game Genie form (a Game
// Genie code can only change what the CPU reads at 8000-FFFF)", with the
// device's name in place of Game Genie.
std::string RamCodeReason(std::string_view address, std::string_view device);

// A refusal: the item as shown (ShowItem), ": " and the reason.
Parsed RefuseItem(std::string_view text, std::size_t fullLength,
                  std::string_view reason);

}  // namespace converter
