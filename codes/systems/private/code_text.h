// Reading and writing the texts of codes and raw forms, shared by the rows
// of the systems table only: the characters of a code against its alphabet,
// the hex fields of a raw form, and the bytes a refusal quotes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "codes/systems/systems.h"

namespace codes::systems::text {

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";
inline constexpr unsigned char kNotInAlphabet = 0xFF;

// Each byte's value in an alphabet, in either case, or kNotInAlphabet.  The
// character at place k of `alphabet` stands for value k.
using AlphabetValues = std::array<unsigned char, 256>;

constexpr AlphabetValues ValuesOf(std::string_view alphabet) {
  AlphabetValues values{};
  values.fill(kNotInAlphabet);
  for (std::size_t k = 0; k < alphabet.size(); ++k) {
    const char c = alphabet[k];
    values[static_cast<unsigned char>(c)] = static_cast<unsigned char>(k);
    if (c >= 'A' && c <= 'Z') {
      values[static_cast<unsigned char>(c - 'A' + 'a')] =
          static_cast<unsigned char>(k);
    }
  }
  return values;
}

inline constexpr AlphabetValues kHexValues = ValuesOf(kHexDigits);

// How a format's codes are written.
struct CodeLayout {
  std::string_view title;  // "SNES Game Genie", as in "SNES Game Genie codes"
  const AlphabetValues* values;
  std::string_view unit;               // "digit" or "character", in "(digit 5)"
  std::string_view alphabet;           // what a refusal says the characters are
  std::array<std::size_t, 2> lengths;  // one or two lengths; 0 for none
  // The places after which a '-' may stand, counted in characters; 0 for
  // none.  A '-' stands between two characters, one at a place at most.
  std::array<std::size_t, 2> dashes;
};

// A code's characters as values, or why they were refused.
struct CodeValues {
  std::array<unsigned char, 9> values{};
  std::size_t count = 0;
  std::string refusal;
};

CodeValues ReadCode(std::string_view text, const CodeLayout& layout);

// Whether the text is exactly one of the layout's lengths of characters of
// its alphabet with a '-' at every dash place it reaches.
bool HasPrintedShape(std::string_view text, const CodeLayout& layout);

// The values as the layout prints them: the alphabet's characters, with a
// '-' at each of its dash places.
std::string WriteCode(const unsigned char* values, std::size_t count,
                      std::string_view alphabet, const CodeLayout& layout);

// How a format's raw form is written.
enum class Compare { kNone, kOptional, kRequired };
struct RawLayout {
  std::string_view title;
  std::size_t addressDigits;
  std::size_t valueDigits;
  Compare compare;
};

// ADDRESS[?COMPARE]:VALUE in hex, either case, with an optional '$' or '0x'
// before the address; each field with one digit at least and at most its
// layout's count, padded with leading zeros.
RawRead ReadRaw(std::string_view text, const RawLayout& layout);

// ADDRESS[?COMPARE]:VALUE with every field at its full width.
std::string WriteRaw(const Patch& patch, const RawLayout& layout);

// The raw forms of the NES's devices, whose address is the CPU's: the
// cartridge is at 8000-FFFF, so the address read has that bit set, and a
// patch's address 0000-7FFF is shown with it.
inline constexpr std::uint32_t kCpuAddressBit = 0x8000;
RawRead ReadCpuRaw(std::string_view text, const RawLayout& layout);
std::string WriteCpuRaw(const Patch& patch, const RawLayout& layout);

// The reason a patch does not fit the layout (a field wider than it, a
// compare value it has no place for, or lacks), or "".
std::string CheckFits(const Patch& patch, const RawLayout& layout);

// `number` as `digits` upper-case hex digits.
void AppendHex(std::string& out, std::uint32_t number, std::size_t digits);

}  // namespace codes::systems::text
