// Reading and writing the texts of codes and raw forms for the rows of the
// systems table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codes/systems/private/code_text.h"

namespace codes::systems::text {
namespace {

bool IsDashPlace(const CodeLayout& layout, std::size_t place) {
  return place != 0 && (layout.dashes[0] == place || layout.dashes[1] == place);
}

std::string Number(std::size_t n) { return std::to_string(n); }

// "Pro Action Rocky codes have no '-'", "a '-' may only stand between
// digits 4 and 5", "... between digits 3 and 4 or 6 and 7".
std::string DashRule(const CodeLayout& layout) {
  if (layout.dashes[0] == 0) {
    return std::string(layout.title) + " codes have no '-'";
  }
  std::string rule = "a '-' may only stand between ";
  rule += layout.unit;
  rule += "s ";
  for (std::size_t k = 0; k < layout.dashes.size() && layout.dashes[k] != 0;
       ++k) {
    if (k > 0) rule += " or ";
    rule += Number(layout.dashes[k]) + " and " + Number(layout.dashes[k] + 1);
  }
  return rule;
}

// "SNES Game Genie codes have 8 digits, not 7", "... have 6 or 9 digits".
std::string LengthRule(const CodeLayout& layout, std::size_t count) {
  std::string rule =
      std::string(layout.title) + " codes have " + Number(layout.lengths[0]);
  if (layout.lengths[1] != 0) rule += " or " + Number(layout.lengths[1]);
  rule += " ";
  rule += layout.unit;
  rule += "s, not " + Number(count);
  return rule;
}

std::string HexOf(std::uint32_t number) {
  std::size_t digits = 1;
  while (digits < 8 && (number >> (4 * digits)) != 0) ++digits;
  std::string text;
  AppendHex(text, number, digits);
  return text;
}

// One hex field of a raw form: its name in messages, its digits as typed
// and how many digits it may have.
struct Field {
  const char* name;    // "address", "value", "compare value"
  const char* digits;  // "address digit", "value digit", "compare digit"
  std::string_view typed;
  std::size_t maxDigits;
};

// Whether a field has hex digits only, one at least and at most its count:
// the common case, checked without building a message.
bool IsGood(const Field& field) {
  if (field.typed.empty() || field.typed.size() > field.maxDigits) return false;
  for (const char c : field.typed) {
    if (kHexValues[static_cast<unsigned char>(c)] == kNotInAlphabet) {
      return false;
    }
  }
  return true;
}

// Why a field that is not good is refused: the first thing wrong with it.
std::string Refusal(const Field& field) {
  if (field.typed.empty()) {
    return std::string("the ") + field.name + " is missing";
  }
  for (std::size_t i = 0; i < field.typed.size(); ++i) {
    if (kHexValues[static_cast<unsigned char>(field.typed[i])] ==
        kNotInAlphabet) {
      return ShowByte(field.typed[i]) + " (" + field.digits + " " +
             Number(i + 1) + ") is not a hex digit (0-9, A-F)";
    }
  }
  return std::string("the ") + field.name + " has " +
         Number(field.typed.size()) + " digits, at most " +
         Number(field.maxDigits);
}

// The number a checked field's digits give.
std::uint32_t ValueOf(std::string_view digits) {
  std::uint32_t number = 0;
  for (const char c : digits) {
    number = number << 4 | kHexValues[static_cast<unsigned char>(c)];
  }
  return number;
}

RawRead Refuse(std::string reason) {
  RawRead read;
  read.refusal = std::move(reason);
  return read;
}

std::string NoCompare(const RawLayout& layout) {
  return std::string(layout.title) + " codes have no compare value";
}

std::string CompareMissing(const RawLayout& layout) {
  return "the compare value is missing: " + std::string(layout.title) +
         " codes always have one";
}

}  // namespace

CodeValues ReadCode(std::string_view text, const CodeLayout& layout) {
  CodeValues read;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') {
      const bool between = i > 0 && text[i - 1] != '-' && i + 1 < text.size() &&
                           text[i + 1] != '-';
      if (!between || !IsDashPlace(layout, read.count)) {
        read.refusal = DashRule(layout);
        return read;
      }
      continue;
    }
    const unsigned char value = (*layout.values)[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet) {
      read.refusal = ShowByte(c) + " (" + std::string(layout.unit) + " " +
                     Number(read.count + 1) + ") is not " +
                     std::string(layout.alphabet);
      return read;
    }
    if (read.count < read.values.size()) read.values[read.count] = value;
    ++read.count;
  }
  if (read.count != layout.lengths[0] &&
      (layout.lengths[1] == 0 || read.count != layout.lengths[1])) {
    read.refusal = LengthRule(layout, read.count);
  }
  return read;
}

bool HasPrintedShape(std::string_view text, const CodeLayout& layout) {
  for (const std::size_t length : layout.lengths) {
    if (length == 0) continue;
    std::size_t i = 0;
    std::size_t count = 0;
    bool fits = true;
    while (fits && i < text.size() && count < length) {
      fits = (*layout.values)[static_cast<unsigned char>(text[i])] !=
             kNotInAlphabet;
      ++i;
      ++count;
      if (fits && count < length && IsDashPlace(layout, count)) {
        fits = i < text.size() && text[i] == '-';
        ++i;
      }
    }
    if (fits && i == text.size() && count == length) return true;
  }
  return false;
}

std::string WriteCode(const unsigned char* values, std::size_t count,
                      std::string_view alphabet, const CodeLayout& layout) {
  std::string code;
  code.reserve(count + 2);
  for (std::size_t k = 0; k < count; ++k) {
    if (IsDashPlace(layout, k)) code += '-';
    code += alphabet[values[k]];
  }
  return code;
}

RawRead ReadRaw(std::string_view text, const RawLayout& layout) {
  std::string_view rest = text;
  if (rest.starts_with('$')) {
    rest.remove_prefix(1);
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    rest.remove_prefix(2);
  }
  const std::size_t colon = rest.find(':');
  const std::string_view head = rest.substr(0, colon);
  const std::size_t question = head.find('?');
  const bool hasCompare = question != std::string_view::npos;
  const Field address{"address", "address digit", head.substr(0, question),
                      layout.addressDigits};
  const Field compare{"compare value", "compare digit",
                      hasCompare ? head.substr(question + 1) : "", 2};
  const Field value{"value", "value digit",
                    colon == std::string_view::npos ? std::string_view()
                                                    : rest.substr(colon + 1),
                    layout.valueDigits};
  if (!IsGood(address)) return Refuse(Refusal(address));
  if (hasCompare && layout.compare == Compare::kNone) {
    return Refuse(NoCompare(layout));
  }
  if (!hasCompare && layout.compare == Compare::kRequired) {
    return Refuse(CompareMissing(layout));
  }
  if (hasCompare && !IsGood(compare)) return Refuse(Refusal(compare));
  if (!IsGood(value)) return Refuse(Refusal(value));
  RawRead read;
  read.patch.emplace();
  read.patch->address = ValueOf(address.typed);
  read.patch->value = static_cast<std::uint16_t>(ValueOf(value.typed));
  if (hasCompare) {
    read.patch->compare = static_cast<std::uint8_t>(ValueOf(compare.typed));
  }
  return read;
}

std::string WriteRaw(const Patch& patch, const RawLayout& layout) {
  std::string raw;
  raw.reserve(layout.addressDigits + layout.valueDigits + 4);
  AppendHex(raw, patch.address, layout.addressDigits);
  if (patch.compare) {
    raw += '?';
    AppendHex(raw, *patch.compare, 2);
  }
  raw += ':';
  AppendHex(raw, patch.value, layout.valueDigits);
  return raw;
}

RawRead ReadCpuRaw(std::string_view text, const RawLayout& layout) {
  RawRead read = ReadRaw(text, layout);
  if (read.patch) read.patch->address |= kCpuAddressBit;
  return read;
}

std::string WriteCpuRaw(const Patch& patch, const RawLayout& layout) {
  Patch shown = patch;
  if (shown.address <= 0xFFFF) shown.address |= kCpuAddressBit;
  return WriteRaw(shown, layout);
}

std::string CheckFits(const Patch& patch, const RawLayout& layout) {
  const auto fits = [](std::uint32_t number, std::size_t digits) {
    return digits >= 8 || (number >> (4 * digits)) == 0;
  };
  if (!fits(patch.address, layout.addressDigits)) {
    return "the address " + HexOf(patch.address) + " has more than " +
           Number(layout.addressDigits) + " hex digits";
  }
  if (!fits(patch.value, layout.valueDigits)) {
    return "the value " + HexOf(patch.value) + " has more than " +
           Number(layout.valueDigits) + " hex digits";
  }
  if (patch.compare && layout.compare == Compare::kNone) {
    return NoCompare(layout);
  }
  if (!patch.compare && layout.compare == Compare::kRequired) {
    return CompareMissing(layout);
  }
  return {};
}

void AppendHex(std::string& out, std::uint32_t number, std::size_t digits) {
  for (std::size_t i = digits; i-- > 0;) {
    out += kHexDigits[(number >> (4 * i)) & 0xF];
  }
}

}  // namespace codes::systems::text

namespace codes::systems {

void AppendShownByte(std::string& out, char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == '\\') {
    out += "\\\\";
  } else if (byte > 0x20 && byte < 0x7F) {
    out += c;
  } else {
    out += "\\x";
    text::AppendHex(out, byte, 2);
  }
}

std::string ShowByte(char c) {
  std::string shown = "'";
  AppendShownByte(shown, c);
  shown += '\'';
  return shown;
}

RawRead ReadRawFields(std::string_view raw, std::size_t addressDigits,
                      std::size_t valueDigits) {
  // A layout's title is only named where it forbids or demands a compare
  // value.
  return text::ReadRaw(
      raw, {"", addressDigits, valueDigits, text::Compare::kOptional});
}

}  // namespace codes::systems
