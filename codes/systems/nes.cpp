// The NES Game Genie row: six or eight code letters, converted through the
// text chains of codes/codes.h.  The checks and their messages are those of
// quorvel-codes: a '-' may stand between two letters, and a code has 6 or 8
// letters.  Raw forms AAAA:VV and AAAA?CC:VV with the CPU address 8000-FFFF.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codes/codes.h"
#include "codes/systems/private/code_text.h"
#include "codes/systems/private/rows.h"

namespace codes::systems::nes {
namespace {

constexpr std::string_view kAlphabet = "APZLGITYEOXUKSVN";
constexpr text::AlphabetValues kValues = text::ValuesOf(kAlphabet);
constexpr text::RawLayout kRaw{"NES Game Genie", 4, 2,
                               text::Compare::kOptional};

// Bit 3 of letter 3 says how long the code is: set for eight letters.
constexpr unsigned char kLengthFlag = 0x8;

// What a walk over a typed code found: the letters, upper-cased and without
// dashes, or the first thing wrong.  The walk builds no message, so that
// asking for a shape costs little; Decode words the problem.
struct Letters {
  enum class Problem { kNone, kDash, kLetter, kLength };
  Problem problem = Problem::kNone;
  std::array<char, 8> upper{};
  std::size_t count = 0;  // letters read, every one counted
  char bad = '\0';        // the byte that is no code letter
  bool lengthFlag = false;
  std::string_view view() const { return {upper.data(), count}; }
};

Letters ReadLetters(std::string_view text) {
  Letters read;
  bool afterLetter = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') {
      const bool beforeLetter = i + 1 < text.size() && text[i + 1] != '-';
      if (!afterLetter || !beforeLetter) {
        read.problem = Letters::Problem::kDash;
        return read;
      }
      afterLetter = false;
      continue;
    }
    const unsigned char value = kValues[static_cast<unsigned char>(c)];
    if (value == text::kNotInAlphabet) {
      read.problem = Letters::Problem::kLetter;
      read.bad = c;
      return read;
    }
    if (read.count == 2) read.lengthFlag = (value & kLengthFlag) != 0;
    if (read.count < read.upper.size())
      read.upper[read.count] = kAlphabet[value];
    ++read.count;
    afterLetter = true;
  }
  if (read.count != 6 && read.count != 8) {
    read.problem = Letters::Problem::kLength;
  }
  return read;
}

std::string Reason(const Letters& read) {
  switch (read.problem) {
    case Letters::Problem::kNone: break;
    case Letters::Problem::kDash:
      return "a '-' may only stand between two letters";
    case Letters::Problem::kLetter:
      return ShowByte(read.bad) + " (letter " + std::to_string(read.count + 1) +
             ") is not a code letter (" + std::string(kAlphabet) + ")";
    case Letters::Problem::kLength:
      return "a code has 6 or 8 letters, not " + std::to_string(read.count);
  }
  return {};
}

std::uint32_t HexValue(std::string_view digits) {
  std::uint32_t number = 0;
  for (const char c : digits) {
    number = number << 4 | text::kHexValues[static_cast<unsigned char>(c)];
  }
  return number;
}

std::string Hex(std::uint32_t number, std::size_t digits) {
  std::string text;
  text::AppendHex(text, number, digits);
  return text;
}

}  // namespace

bool HasShape(std::string_view text) {
  return ReadLetters(text).problem == Letters::Problem::kNone;
}

Decoded Decode(std::string_view code) {
  Decoded decoded;
  const Letters letters = ReadLetters(code);
  if (letters.problem != Letters::Problem::kNone) {
    decoded.refusal = Reason(letters);
    return decoded;
  }
  Patch patch;
  if (letters.count == 6) {
    const SixLetterFields fields = DecodeSixLetter(letters.view());
    patch.address = HexValue(fields.address);
    patch.value = static_cast<std::uint16_t>(HexValue(fields.value));
  } else {
    const EightLetterFields fields = DecodeEightLetter(letters.view());
    patch.address = HexValue(fields.address);
    patch.value = static_cast<std::uint16_t>(HexValue(fields.value));
    patch.compare = static_cast<std::uint8_t>(HexValue(fields.compare));
  }
  // The chains show addresses 0000-7FFF; the cartridge sees 8000-FFFF.
  patch.address |= text::kCpuAddressBit;
  decoded.patch = patch;
  decoded.canonical = letters.lengthFlag == (letters.count == 8);
  decoded.code = std::string(letters.view());
  return decoded;
}

Encoded Encode(const Patch& patch) {
  Encoded encoded;
  encoded.refusal = text::CheckFits(patch, kRaw);
  if (!encoded.refusal.empty()) return encoded;
  const std::string address = Hex(patch.address, 4);
  const std::string value = Hex(patch.value, 2);
  encoded.code = patch.compare
                     ? EncodeEightLetter(address, value, Hex(*patch.compare, 2))
                     : EncodeSixLetter(address, value);
  return encoded;
}

RawRead ReadRaw(std::string_view raw) { return text::ReadCpuRaw(raw, kRaw); }

std::string WriteRaw(const Patch& patch) {
  return text::WriteCpuRaw(patch, kRaw);
}

}  // namespace codes::systems::nes
