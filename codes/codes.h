// Game Genie codes: the nibble table, the bit layouts of six- and eight-letter
// codes and the conversion chains between typed texts and letter codes.
//
// Everything here works on texts: a hex string or a letter code becomes a bit
// string of '0' and '1', the bits are re-ordered, and the bit string becomes
// letters or hex digits again.  Nothing fails; input that does not fit is
// skipped as described at each routine.
#pragma once

#include <string>
#include <string_view>

namespace codes {

// One group of four bits for each recognised character, in input order.
std::string LettersToBits(std::string_view letters);
std::string HexToBits(std::string_view hex);
// One character for each complete four-character group that matches a row.
std::string BitsToLetters(std::string_view bits);
std::string BitsToHex(std::string_view bits);

// Re-orderings between field bits (value, address[, compare]) and code bits.
std::string PackSix(std::string_view fieldBits);
std::string UnpackSix(std::string_view codeBits);
std::string PackEight(std::string_view fieldBits);
std::string UnpackEight(std::string_view codeBits);

struct SixLetterFields {
  std::string address;
  std::string value;
};

struct EightLetterFields {
  std::string address;
  std::string value;
  std::string compare;
};

std::string EncodeSixLetter(std::string_view address, std::string_view value);
SixLetterFields DecodeSixLetter(std::string_view code);
std::string EncodeEightLetter(std::string_view address, std::string_view value,
                              std::string_view compare);
EightLetterFields DecodeEightLetter(std::string_view code);

// The raw form of a decoded code that emulators and cheat lists take: the
// CPU address, which is the shown address (0000-7FFF) plus 8000, a colon and
// the value, "91D9:AD"; with a compare value, that after the address and a
// question mark, "9234?78:56".  "" unless every field is complete (four hex
// digits of address below 8000, two of value and compare), as a short or
// mistyped code leaves them.
std::string RawCode(const SixLetterFields& fields);
std::string RawCode(const EightLetterFields& fields);

}  // namespace codes
