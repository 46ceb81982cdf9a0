// Checking items: which characters a code or a raw code may hold, and the
// message that says what is wrong with one that does not fit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ascii/ascii.h"
#include "codes/systems/systems.h"
#include "converter/converter.h"
#include "converter/private/hex.h"
#include "converter/private/item_checks.h"

namespace converter {
namespace {

constexpr std::string_view kCodeAlphabet = "APZLGITYEOXUKSVN";
using codes::systems::AppendShownByte;
using codes::systems::ShowByte;
using hex::kDigits;

// What a byte may be in an item, in either case: one look-up per byte.
enum ByteKind : unsigned char {
  kCodeLetter = 1,
  kHexDigit = 2,
  kRawSign = 4,      // ':' or '?', which only raw codes hold
  kUnknownSign = 8,  // '?' or '*', a template's unknown letter
};

constexpr std::array<unsigned char, 256> MakeByteKinds() {
  std::array<unsigned char, 256> kinds{};
  for (const char c : kCodeAlphabet) {
    kinds[static_cast<unsigned char>(c)] |= kCodeLetter;
    kinds[static_cast<unsigned char>(c - 'A' + 'a')] |= kCodeLetter;
  }
  for (const char c : kDigits) {
    kinds[static_cast<unsigned char>(c)] |= kHexDigit;
    if (c >= 'A') kinds[static_cast<unsigned char>(c - 'A' + 'a')] |= kHexDigit;
  }
  kinds[':'] |= kRawSign;
  kinds['?'] |= kRawSign | kUnknownSign;
  kinds['*'] |= kUnknownSign;
  return kinds;
}

constexpr std::array<unsigned char, 256> kByteKinds = MakeByteKinds();

constexpr bool Is(char c, unsigned kinds) {
  return (kByteKinds[static_cast<unsigned char>(c)] & kinds) != 0;
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllHex(std::string_view text) {
  for (const char c : text) {
    if (!Is(c, kHexDigit)) return false;
  }
  return true;
}

bool AllCodeLetters(std::string_view text) {
  for (const char c : text) {
    if (!Is(c, kCodeLetter)) return false;
  }
  return true;
}

// How many bytes of an over-long item a message quotes.
constexpr std::size_t kShownBytes = 16;

Parsed Refuse(std::string_view text, std::size_t fullLength,
              std::string_view reason) {
  Parsed parsed;
  parsed.refusal = ShowItem(text, fullLength);
  parsed.refusal += ": ";
  parsed.refusal += reason;
  return parsed;
}

// What an item is, from one pass over it: a raw code's fields start with a
// '$' or '0x', or a decimal digit, or hold a ':' or '?'; code letters and
// dashes with a '?' or '*' for unknown letters, and no ':', are a template;
// eight hex digits that are not all code letters are a Pro Action Rocky or
// Action Replay code; everything else is read as a code.
enum class Shape { kCode, kRaw, kRocky, kTemplate };

Shape ShapeOf(std::string_view text) {
  unsigned char any = 0;  // the kinds that some byte has
  for (const char c : text) any |= kByteKinds[static_cast<unsigned char>(c)];
  const bool digitFirst = IsDigit(text.front());
  if ((any & kUnknownSign) != 0 && !digitFirst) {
    bool template_ = true;
    for (const char c : text) {
      template_ = template_ && (Is(c, kCodeLetter | kUnknownSign) || c == '-');
    }
    if (template_) return Shape::kTemplate;
  }
  const bool rocky = text.size() == 8 && AllHex(text);
  if (text.front() == '$' || digitFirst || (any & kRawSign) != 0) {
    return rocky ? Shape::kRocky : Shape::kRaw;
  }
  // Eight code letters are a code, even where they are hex digits too.
  return rocky && !AllCodeLetters(text) ? Shape::kRocky : Shape::kCode;
}

constexpr bool IsUnknownLetter(char c) { return c == '?' || c == '*'; }

// The letters of a code, or of a template where `unknownLetters`.
Parsed ParseCode(std::string_view text, bool unknownLetters) {
  char letters[kMaxItemBytes];
  std::size_t count = 0;
  bool afterLetter = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') {
      const bool beforeLetter = i + 1 < text.size() && text[i + 1] != '-';
      if (!afterLetter || !beforeLetter) {
        return Refuse(text, text.size(),
                      "a '-' may only stand between two letters");
      }
      afterLetter = false;
      continue;
    }
    if (!Is(c, kCodeLetter) && !(unknownLetters && IsUnknownLetter(c))) {
      return Refuse(text, text.size(),
                    ShowByte(c) + " (letter " + std::to_string(count + 1) +
                        ") is not a code letter (" +
                        std::string(kCodeAlphabet) + ")");
    }
    letters[count++] = ascii::Upper(c);
    afterLetter = true;
  }
  if (count != 6 && count != 8) {
    return Refuse(text, text.size(),
                  "a code has 6 or 8 letters, not " + std::to_string(count));
  }
  Parsed parsed;
  parsed.item.emplace();
  parsed.item->kind =
      unknownLetters ? Item::Kind::kTemplate : Item::Kind::kCode;
  parsed.item->code = ShortCode({letters, count});
  return parsed;
}

Parsed ParseRocky(std::string_view text) {
  Parsed parsed;
  parsed.item.emplace();
  parsed.item->kind = Item::Kind::kRocky;
  parsed.item->code = ShortCode(text.size(), '0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    parsed.item->code[i] = ascii::Upper(text[i]);
  }
  return parsed;
}

// `number` as `width` upper-case hex digits.
ShortText HexDigits(std::uint32_t number, std::size_t width) {
  ShortText digits(width, '0');
  for (std::size_t i = width; i-- > 0; number >>= 4) {
    digits[i] = kDigits[number & 0xF];
  }
  return digits;
}

// A raw code's fields are read, and refused, as every row of the systems
// table reads a raw form's: four address digits at most, two for the
// others.
Parsed ParseRaw(std::string_view text) {
  const codes::systems::RawRead raw = codes::systems::ReadRawFields(text, 4, 2);
  if (!raw.patch) return Refuse(text, text.size(), raw.refusal);
  Parsed parsed;
  parsed.item.emplace();
  parsed.item->address = HexDigits(raw.patch->address, 4);
  // The cartridge's PRG ROM is at 8000-FFFF; below it a code changes RAM.
  parsed.item->kind =
      raw.patch->address >= 0x8000 ? Item::Kind::kRaw : Item::Kind::kRam;
  parsed.item->value = HexDigits(raw.patch->value, 2);
  if (raw.patch->compare) {
    parsed.item->compare = HexDigits(*raw.patch->compare, 2);
  }
  return parsed;
}

// Checks an item without quotes around it.
Parsed CheckBareItem(std::string_view text, std::size_t fullLength) {
  if (text.empty()) return Refuse(text, fullLength, "the item is empty");
  switch (ShapeOf(text)) {
    case Shape::kCode: return ParseCode(text, false);
    case Shape::kRaw: return ParseRaw(text);
    case Shape::kRocky: return ParseRocky(text);
    case Shape::kTemplate: return ParseCode(text, true);
  }
  return ParseCode(text, false);
}

}  // namespace

std::string ShowItem(std::string_view text, std::size_t fullLength) {
  std::string shown;
  const bool cut = fullLength > text.size() || text.size() > kMaxItemBytes;
  const std::string_view quoted = cut ? text.substr(0, kShownBytes) : text;
  shown.reserve(quoted.size() + 3);
  for (const char c : quoted) AppendShownByte(shown, c);
  if (cut) shown += "...";
  return shown;
}

Parsed CheckItem(std::string_view text, std::size_t fullLength) {
  if (fullLength > kMaxItemBytes || text.size() > kMaxItemBytes) {
    return Refuse(
        text, fullLength,
        "the item is too long (" + std::to_string(fullLength) + " bytes)");
  }
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
    return CheckBareItem(text, fullLength);
  }
  // A quoted item is checked without its quotes and quoted as typed.
  const std::string_view inner = text.substr(1, text.size() - 2);
  Parsed parsed = CheckBareItem(inner, inner.size());
  if (!parsed.item) {
    parsed.refusal =
        ShowItem(text, fullLength) +
        parsed.refusal.substr(ShowItem(inner, inner.size()).size());
  }
  return parsed;
}

std::string RamCodeReason(std::string_view address, std::string_view device) {
  std::string reason = "address ";
  reason += address;
  reason += " is below 8000: a RAM code has no ";
  reason += device;
  reason += " form (a ";
  reason += device;
  reason += " code can only change what the CPU reads at 8000-FFFF)";
  return reason;
}

std::string WhyNotConverted(const Item& item) {
  switch (item.kind) {
    case Item::Kind::kCode:
    case Item::Kind::kRaw: return {};
    case Item::Kind::kRam:
      return RamCodeReason(item.address.view(), "Game Genie");
    case Item::Kind::kRocky:
      return std::string(kRockyCode) + ", which this program does not read";
    case Item::Kind::kTemplate: {
      std::size_t letter = 0;
      while (!IsUnknownLetter(item.code[letter])) ++letter;
      return "letter " + std::to_string(letter + 1) + " is unknown (" +
             ShowByte(item.code[letter]) + ")";
    }
  }
  return {};
}

Parsed RefuseItem(std::string_view text, std::size_t fullLength,
                  std::string_view reason) {
  return Refuse(text, fullLength, reason);
}

Parsed ParseItem(std::string_view text, std::size_t fullLength) {
  Parsed parsed = CheckItem(text, fullLength);
  if (!parsed.item) return parsed;
  const std::string reason = WhyNotConverted(*parsed.item);
  if (!reason.empty()) return Refuse(text, fullLength, reason);
  return parsed;
}

}  // namespace converter
