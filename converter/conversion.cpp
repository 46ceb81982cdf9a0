// Converting checked items through the code chains, and writing the results.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "codes/codes.h"
#include "converter/converter.h"
#include "converter/private/hex.h"

namespace converter {
namespace {

using hex::kDigits;

// The code of the conversion's numbers, through the chain for its length.
ShortText Encode(const Conversion& numbers) {
  return ShortText(
      numbers.compare.empty()
          ? codes::EncodeSixLetter(numbers.address.view(), numbers.value.view())
          : codes::EncodeEightLetter(numbers.address.view(),
                                     numbers.value.view(),
                                     numbers.compare.view()));
}

void AppendQuoted(std::string& out, const ShortText& text) {
  out += '"';
  out += text.view();
  out += '"';
}

void AppendNumber(std::string& out, std::uint64_t number) {
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%llu",
                                   static_cast<unsigned long long>(number));
  out.append(digits, static_cast<std::size_t>(length));
}

void AppendHexByte(std::string& out, unsigned char byte) {
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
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

// A result line of the line, code or raw format, built in place and
// appended in one piece: it is at most "AAAA?CC:VV = ABCDEFGH\n".
class ShortLine {
 public:
  void Add(std::string_view text) {
    std::memcpy(chars_.data() + size_, text.data(), text.size());
    size_ += text.size();
  }
  void Add(const ShortText& text) {
    text.CopyWholeTo(chars_.data() + size_);
    size_ += text.size();
  }
  void Add(char c) { chars_[size_++] = c; }
  void AppendTo(std::string& out) const { out.append(chars_.data(), size_); }

 private:
  // The longest line, and room for a whole short text after it.
  std::array<char, 32 + ShortText::kCapacity> chars_;
  std::size_t size_ = 0;
};

template <typename Out>
void AddRaw(Out& out, const Conversion& conversion) {
  out.Add(conversion.address);
  if (!conversion.compare.empty()) {
    out.Add('?');
    out.Add(conversion.compare);
  }
  out.Add(':');
  out.Add(conversion.value);
}

// std::string with the same Add as ShortLine.
struct GrowingLine {
  std::string& text;
  void Add(const ShortText& piece) { text += piece.view(); }
  void Add(char c) { text += c; }
};

void AppendRaw(std::string& out, const Conversion& conversion) {
  GrowingLine line{out};
  AddRaw(line, conversion);
}

void AppendJson(std::string& out, std::string_view typed,
                const Conversion& conversion, const Origin& origin) {
  out += "{\"input\":\"";
  out += typed;
  out += '"';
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

Conversion Convert(const Item& item, Needs needs) {
  Conversion conversion;
  if (item.kind == Item::Kind::kCode) {
    if (item.code.size() == 6) {
      const codes::SixLetterFields fields =
          codes::DecodeSixLetter(item.code.view());
      conversion.address = ShortText(fields.address);
      conversion.value = ShortText(fields.value);
    } else {
      const codes::EightLetterFields fields =
          codes::DecodeEightLetter(item.code.view());
      conversion.address = ShortText(fields.address);
      conversion.value = ShortText(fields.value);
      conversion.compare = ShortText(fields.compare);
    }
    if (needs == Needs::kEverything) {
      conversion.code = Encode(conversion);
      // Every other bit of the code is read, so the code comes back
      // unchanged exactly where its letter 3 already carried the flag.
      conversion.canonical = conversion.code == item.code;
    }
    // The chains show addresses 0000-7FFF; raw codes show the CPU address.
    hex::SetTopBit(conversion.address);
  } else {
    conversion.address = item.address;
    conversion.value = item.value;
    conversion.compare = item.compare;
    conversion.code = Encode(conversion);
  }
  return conversion;
}

Needs NeedsOf(Format format) {
  return format == Format::kLine ? Needs::kOtherForm : Needs::kEverything;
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
  ShortLine line;
  switch (format) {
    case Format::kLine:
      if (item.kind == Item::Kind::kCode) {
        line.Add(item.code);
        line.Add(" = ");
        AddRaw(line, conversion);
      } else {
        AddRaw(line, conversion);
        line.Add(" = ");
        line.Add(conversion.code);
      }
      break;
    case Format::kCode: line.Add(conversion.code); break;
    case Format::kRaw: AddRaw(line, conversion); break;
    case Format::kJson:
      AppendJson(out, typed, conversion, origin);
      if (hits != nullptr) AppendRomArray(out, *hits);
      out += "}\n";
      return;
  }
  line.Add('\n');
  line.AppendTo(out);
  if (format == Format::kLine && hits != nullptr) AppendRomLines(out, *hits);
}

}  // namespace converter
