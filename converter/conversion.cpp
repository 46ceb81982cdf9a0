// Converting checked items through the code chains, and writing the results
// in the output formats, which form one table.
#include <array>
#include <charconv>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "codes/codes.h"
#include "converter/cheats.h"
#include "converter/converter.h"
#include "converter/private/consoles.h"
#include "converter/private/hex.h"
#include "converter/private/raw_form.h"
#include "converter/rom/rom.h"

namespace converter {
namespace {

// The CPU address of a decoded code, 8000-FFFF: a code carries fifteen
// address bits (the chains show them as 0000-7FFF), and the cartridge that
// it changes sits where the top bit is set.  This is the one place where
// that bit is added; the window shows the address without it.
void SetCpuAddressBit(ShortText& address) {
  static constexpr std::array<char, 256> kWithTopBit = [] {
    std::array<char, 256> table{};
    for (std::size_t i = 0; i < hex::kDigits.size(); ++i) {
      table[static_cast<unsigned char>(hex::kDigits[i])] = hex::kDigits[i | 8];
    }
    return table;
  }();
  address[0] = kWithTopBit[static_cast<unsigned char>(address[0])];
}

// The code of the conversion's numbers, through the chain for its length.
ShortCode Encode(const Conversion& numbers) {
  return ShortCode(
      numbers.compare.empty()
          ? codes::EncodeSixLetter(numbers.address.view(), numbers.value.view())
          : codes::EncodeEightLetter(numbers.address.view(),
                                     numbers.value.view(),
                                     numbers.compare.view()));
}

void AppendNumber(std::string& out, std::uint64_t number) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// A result line built in place and appended in one piece.  Capacity is the
// longest line it takes; a whole short text may be copied after that.
template <std::size_t Capacity>
class FixedLine {
 public:
  void Add(std::string_view text) {
    std::memcpy(chars_.data() + size_, text.data(), text.size());
    size_ += text.size();
  }
  template <std::size_t N>
  void Add(const BasicShortText<N>& text) {
    text.CopyWholeTo(chars_.data() + size_);
    size_ += text.size();
  }
  void Add(char c) { chars_[size_++] = c; }
  template <std::size_t N>
  void AddQuoted(const BasicShortText<N>& text) {
    Add('"');
    Add(text);
    Add('"');
  }
  void AddNumber(std::uint64_t number) {
    const char* end = std::to_chars(chars_.data() + size_,
                                    chars_.data() + chars_.size(), number)
                          .ptr;
    size_ = static_cast<std::size_t>(end - chars_.data());
  }
  void AppendTo(std::string& out) const { out.append(chars_.data(), size_); }

 private:
  std::array<char, Capacity + ShortCode::kCapacity> chars_;
  std::size_t size_ = 0;
};

// A line of the line, code or raw format: at most
// "AAAAAA?CC:VVVV = ABC-DEF-GHI\n" (no row has all of those at once).
using ShortLine = FixedLine<32>;

// An object of the JSON format without its "rom" array: the typed item
// (at most kMaxItemBytes), the system and kind, the fields, and a line
// number of up to 20 digits.
using JsonLine = FixedLine<kMaxItemBytes + 200>;

void AddRaw(ShortLine& out, const Conversion& conversion) {
  AddRawForm(out, conversion.address, conversion.value, conversion.compare);
}

void AddJson(JsonLine& out, std::string_view typed, const Item& item,
             const Conversion& conversion, const Origin& origin) {
  out.Add("{\"input\":\"");
  out.Add(typed.substr(0, kMaxItemBytes));
  // An item that knows its row names its system and kind.
  if (item.row != nullptr) {
    out.Add("\",\"system\":\"");
    out.Add(SystemOf(item));
    out.Add("\",\"kind\":\"");
    out.Add(item.row->kindName);
  }
  out.Add("\",\"code\":");
  out.AddQuoted(conversion.code);
  out.Add(",\"address\":");
  out.AddQuoted(conversion.address);
  out.Add(",\"value\":");
  out.AddQuoted(conversion.value);
  out.Add(",\"compare\":");
  if (conversion.compare.empty()) {
    out.Add("null");
  } else {
    out.AddQuoted(conversion.compare);
  }
  out.Add(conversion.canonical ? ",\"canonical\":true"
                               : ",\"canonical\":false");
  out.Add(",\"line\":");
  if (origin.kind == Origin::Kind::kLine) {
    out.AddNumber(origin.number);
  } else {
    out.Add("null");
  }
}

}  // namespace

Conversion Convert(const Item& item, Needs needs) {
  if (item.ofAnotherRow) return ConvertByRow(item, needs);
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
    SetCpuAddressBit(conversion.address);
  } else {
    conversion.address = item.address;
    conversion.value = item.value;
    conversion.compare = item.compare;
    conversion.code = Encode(conversion);
  }
  return conversion;
}

std::span<const FormatInfo> Formats() {
  // In the order of Format, as kResultWriters.
  static constexpr FormatInfo kFormats[] = {
      {Format::kLine, "line", "ITEM = RESULT (the default)", Needs::kOtherForm},
      {Format::kCode, "code", "the canonical code of each item",
       Needs::kEverything},
      {Format::kRaw, "raw", "the raw code of each item", Needs::kOtherForm},
      {Format::kJson, "json",
       "JSON Lines: input, system, kind, code, address, value, compare, "
       "canonical, line",
       Needs::kEverything},
  };
  return kFormats;
}

Needs NeedsOf(Format format) {
  return Formats()[static_cast<std::size_t>(format)].needs;
}

std::optional<Format> ParseFormat(std::string_view name) {
  for (const FormatInfo& info : Formats()) {
    if (info.name == name) return info.format;
  }
  return std::nullopt;
}

std::string RawForm(const Conversion& conversion) {
  ShortLine line;
  AddRaw(line, conversion);
  std::string raw;
  line.AppendTo(raw);
  return raw;
}

std::string DescribeOrigin(const Origin& origin) {
  std::string text;
  if (!origin.file.empty()) {
    text += origin.file;
    text += ": ";
  }
  text += origin.kind == Origin::Kind::kLine ? "line " : "argument ";
  AppendNumber(text, origin.number);
  if (!origin.description.empty()) {
    text += ": ";
    text += ShowDescription(origin.description);
  }
  return text;
}

std::string DescribeProblem(const Problem& problem, std::string_view file,
                            Origin::Kind kind) {
  std::string where;
  if (problem.line != 0) {
    where = DescribeOrigin({kind, problem.line, file, problem.description});
  } else {
    where = std::string(file);
    if (!problem.description.empty()) {
      where += where.empty() ? "" : ": ";
      where += ShowDescription(problem.description);
    }
  }
  return where.empty() ? problem.message : where + ": " + problem.message;
}

std::string ShowDescription(std::string_view description) {
  std::string shown = "\"";
  for (const char c : description) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      shown += '\\';
      shown += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      hex::AppendByte(shown, byte);
    } else {
      shown += c;
    }
  }
  shown += '"';
  return shown;
}

namespace {

// What every writer of a result is given.
struct Result {
  std::string_view typed;
  const Item& item;
  const Conversion& conversion;
  const Origin& origin;
  const RomLookUp* lookUp;
};

void AppendLineResult(std::string& out, const Result& r) {
  ShortLine line;
  if (r.item.kind == Item::Kind::kCode) {
    line.Add(r.item.code);
    line.Add(" = ");
    AddRaw(line, r.conversion);
  } else {
    AddRaw(line, r.conversion);
    line.Add(" = ");
    line.Add(r.conversion.code);
  }
  line.Add('\n');
  line.AppendTo(out);
  if (r.lookUp != nullptr) AppendLookUpLines(out, *r.lookUp);
}

void AppendCodeResult(std::string& out, const Result& r) {
  ShortLine line;
  line.Add(r.conversion.code);
  line.Add('\n');
  line.AppendTo(out);
}

void AppendRawResult(std::string& out, const Result& r) {
  ShortLine line;
  AddRaw(line, r.conversion);
  line.Add('\n');
  line.AppendTo(out);
}

void AppendJsonResult(std::string& out, const Result& r) {
  JsonLine json;
  AddJson(json, r.typed, r.item, r.conversion, r.origin);
  json.AppendTo(out);
  if (r.lookUp != nullptr) AppendLookUpJson(out, *r.lookUp);
  out += "}\n";
}

// The writer of each output format, in the order of Format.
constexpr void (*kResultWriters[])(std::string&, const Result&) = {
    AppendLineResult, AppendCodeResult, AppendRawResult, AppendJsonResult};

}  // namespace

void AppendResult(std::string& out, Format format, std::string_view typed,
                  const Item& item, const Conversion& conversion,
                  const Origin& origin, const RomLookUp* lookUp) {
  kResultWriters[static_cast<std::size_t>(format)](
      out, {typed, item, conversion, origin, lookUp});
}

}  // namespace converter
