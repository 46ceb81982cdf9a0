// Converting checked items through the code chains, and writing the results.
#include <cstdio>
#include <string>
#include <string_view>

#include "codes/codes.h"
#include "converter/converter.h"

namespace converter {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The chains show addresses 0000-7FFF; raw codes show the CPU address.
void SetTopBit(std::string& address) {
  address[0] = kHexDigits[kHexDigits.find(address[0]) | 8];
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

void AppendNumber(std::string& out, std::uint64_t number) {
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%llu",
                                   static_cast<unsigned long long>(number));
  out.append(digits, static_cast<std::size_t>(length));
}

void AppendHexByte(std::string& out, unsigned char byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

// The offset as at least six hex digits, e.g. 0x0011E9.
void AppendHexOffset(std::string& out, std::uint64_t offset) {
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "0x%06llX",
                                   static_cast<unsigned long long>(offset));
  out.append(digits, static_cast<std::size_t>(length));
}

void AppendRomLines(std::string& out, const std::vector<RomHit>& hits) {
  if (hits.empty()) out += "  rom: no match\n";
  for (const RomHit& hit : hits) {
    out += "  rom ";
    AppendHexOffset(out, hit.offset);
    out += " bank ";
    AppendNumber(out, hit.bank);
    out += " byte ";
    AppendHexByte(out, hit.byte);
    out += '\n';
  }
}

void AppendRomArray(std::string& out, const std::vector<RomHit>& hits) {
  out += ",\"rom\":[";
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"offset\":";
    AppendNumber(out, hits[i].offset);
    out += ",\"bank\":";
    AppendNumber(out, hits[i].bank);
    out += ",\"byte\":\"";
    AppendHexByte(out, hits[i].byte);
    out += "\"}";
  }
  out += ']';
}

void AppendRaw(std::string& out, const Conversion& conversion) {
  out += conversion.address;
  if (!conversion.compare.empty()) {
    out += '?';
    out += conversion.compare;
  }
  out += ':';
  out += conversion.value;
}

void AppendJson(std::string& out, std::string_view typed,
                const Conversion& conversion, const Origin& origin) {
  out += "{\"input\":";
  AppendQuoted(out, typed);
  out += ",\"code\":";
  AppendQuoted(out, conversion.code);
  out += ",\"address\":";
  AppendQuoted(out, conversion.address);
  out += ",\"value\":";
  AppendQuoted(out, conversion.value);
  out += ",\"compare\":";
  if (conversion.compare.empty()) {
    out += "null";
  } else {
    AppendQuoted(out, conversion.compare);
  }
  out += ",\"canonical\":";
  out += conversion.canonical ? "true" : "false";
  out += ",\"line\":";
  if (origin.kind == Origin::Kind::kLine) {
    AppendNumber(out, origin.number);
  } else {
    out += "null";
  }
}

}  // namespace

Conversion Convert(const Item& item) {
  Conversion conversion;
  if (item.kind == Item::Kind::kCode) {
    if (item.code.size() == 6) {
      codes::SixLetterFields fields = codes::DecodeSixLetter(item.code);
      conversion.code = codes::EncodeSixLetter(fields.address, fields.value);
      conversion.address = std::move(fields.address);
      conversion.value = std::move(fields.value);
    } else {
      codes::EightLetterFields fields = codes::DecodeEightLetter(item.code);
      conversion.code = codes::EncodeEightLetter(fields.address, fields.value,
                                                 fields.compare);
      conversion.address = std::move(fields.address);
      conversion.value = std::move(fields.value);
      conversion.compare = std::move(fields.compare);
    }
    SetTopBit(conversion.address);
    // Every other bit of the code is read, so the code comes back unchanged
    // exactly where its letter 3 already carried the flag.
    conversion.canonical = conversion.code == item.code;
  } else {
    conversion.code =
        item.compare.empty()
            ? codes::EncodeSixLetter(item.address, item.value)
            : codes::EncodeEightLetter(item.address, item.value, item.compare);
    conversion.address = item.address;
    conversion.value = item.value;
    conversion.compare = item.compare;
  }
  return conversion;
}

std::optional<Format> ParseFormat(std::string_view name) {
  if (name == "line") return Format::kLine;
  if (name == "code") return Format::kCode;
  if (name == "raw") return Format::kRaw;
  if (name == "json") return Format::kJson;
  return std::nullopt;
}

std::string RawForm(const Conversion& conversion) {
  std::string raw;
  AppendRaw(raw, conversion);
  return raw;
}

std::string DescribeOrigin(const Origin& origin) {
  std::string text = origin.kind == Origin::Kind::kLine ? "line " : "argument ";
  AppendNumber(text, origin.number);
  return text;
}

void AppendResult(std::string& out, Format format, std::string_view typed,
                  const Item& item, const Conversion& conversion,
                  const Origin& origin, const std::vector<RomHit>* hits) {
  const bool isCode = item.kind == Item::Kind::kCode;
  switch (format) {
    case Format::kLine:
      if (isCode) {
        out += item.code;
        out += " = ";
        AppendRaw(out, conversion);
      } else {
        AppendRaw(out, conversion);
        out += " = ";
        out += conversion.code;
      }
      out += '\n';
      if (hits != nullptr) AppendRomLines(out, *hits);
      return;
    case Format::kCode:
      out += conversion.code;
      out += '\n';
      return;
    case Format::kRaw:
      AppendRaw(out, conversion);
      out += '\n';
      return;
    case Format::kJson:
      AppendJson(out, typed, conversion, origin);
      if (hits != nullptr) AppendRomArray(out, *hits);
      out += "}\n";
      return;
  }
}

}  // namespace converter
