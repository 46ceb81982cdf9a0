// What the cheat-file readers and writers share: lines, codes in and out,
// the joining of entries into cheats, and the reports of what a format
// cannot hold.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/cheats.h"
#include "converter/converter.h"
#include "converter/private/formats.h"
#include "converter/private/hex.h"
#include "converter/private/raw_form.h"

namespace converter::formats {
namespace {

std::uint16_t HexValue(const ShortText& digits) {
  unsigned number = 0;
  for (const char c : digits.view()) {
    number = number * 16 + static_cast<unsigned>(hex::kDigits.find(c));
  }
  return static_cast<std::uint16_t>(number);
}

ShortText Digits(unsigned number, int count) {
  std::string text;
  AppendHex(text, number, count);
  return ShortText(text);
}

// The fields of a kRom or kRam code as an item's hex digits.
Item ItemOf(const Code& code) {
  Item item;
  item.kind = code.kind == CodeKind::kRam ? Item::Kind::kRam : Item::Kind::kRaw;
  item.address = Digits(code.address, 4);
  item.value = Digits(code.value, 2);
  if (code.compare) item.compare = Digits(*code.compare, 2);
  return item;
}

std::string_view WithoutQuotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// Entries without a description stay cheats of their own.
bool JoinsTheLast(std::span<const Cheat> cheats, const Cheat& entry) {
  return !cheats.empty() && !entry.description.empty() &&
         cheats.back().description == entry.description &&
         cheats.back().enabled == entry.enabled;
}

}  // namespace

Lines::Lines(std::string_view bytes) : rest_(SkipByteOrderMark(bytes)) {}

bool Lines::Next(std::string_view& line) {
  if (rest_.empty()) return false;
  const std::size_t end = rest_.find('\n');
  line = rest_.substr(0, end);
  rest_ = end == std::string_view::npos ? std::string_view()
                                        : rest_.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  ++number_;
  return true;
}

std::string_view SkipByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return bytes;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  };
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

CodeRead ReadCode(std::string_view text) {
  CodeRead read;
  Parsed parsed = CheckItem(text);
  if (!parsed.item) {
    read.refusal = std::move(parsed.refusal);
    return read;
  }
  const Item& item = *parsed.item;
  Code& code = read.code.emplace();
  switch (item.kind) {
    case Item::Kind::kCode: {
      const Conversion numbers = Convert(item, Needs::kOtherForm);
      code.kind = CodeKind::kGameGenie;
      code.address = HexValue(numbers.address);
      code.value = static_cast<std::uint8_t>(HexValue(numbers.value));
      if (!numbers.compare.empty()) {
        code.compare = static_cast<std::uint8_t>(HexValue(numbers.compare));
      }
      code.text = item.code.view();
      break;
    }
    case Item::Kind::kRaw:
    case Item::Kind::kRam:
      code.kind =
          item.kind == Item::Kind::kRaw ? CodeKind::kRom : CodeKind::kRam;
      code.address = HexValue(item.address);
      code.value = static_cast<std::uint8_t>(HexValue(item.value));
      if (!item.compare.empty()) {
        code.compare = static_cast<std::uint8_t>(HexValue(item.compare));
      }
      break;
    case Item::Kind::kRocky:
    case Item::Kind::kTemplate:
      code.kind = item.kind == Item::Kind::kRocky ? CodeKind::kRocky
                                                  : CodeKind::kTemplate;
      code.text = WithoutQuotes(text);
      break;
  }
  return read;
}

std::optional<Code> ReadRockyCode(std::string_view text) {
  if (text.size() != 8 || !ParseHex(text.substr(0, 4), 4) ||
      !ParseHex(text.substr(4), 4)) {
    return std::nullopt;
  }
  Code code;
  code.kind = CodeKind::kRocky;
  code.text = text;
  return code;
}

void ReadCodes(std::string_view items, std::uint64_t line, Cheat& cheat,
               std::vector<Problem>& problems) {
  ForEachItemInArgument(items, [&](std::string_view kept,
                                   std::size_t fullLength) {
    if (fullLength > kept.size()) {
      AddProblem(problems, line, cheat.description,
                 ParseItem(kept, fullLength).refusal);
      return;
    }
    CodeRead read = ReadCode(kept);
    if (read.code) {
      cheat.codes.push_back(std::move(*read.code));
    } else {
      AddProblem(problems, line, cheat.description, std::move(read.refusal));
    }
  });
}

void AddProblem(std::vector<Problem>& problems, std::uint64_t line,
                std::string_view description, std::string message) {
  problems.push_back({line, std::string(description), std::move(message)});
}

std::optional<unsigned> ParseHex(std::string_view digits,
                                 std::size_t maxDigits) {
  if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
  unsigned number = 0;
  for (const char c : digits) {
    const std::size_t digit = hex::kDigits.find(c >= 'a' ? c - 32 : c);
    if (digit == std::string_view::npos) return std::nullopt;
    number = number * 16 + static_cast<unsigned>(digit);
  }
  return number;
}

void AddEntry(std::vector<Cheat>& cheats, Cheat&& entry) {
  if (JoinsTheLast(cheats, entry)) {
    for (Code& code : entry.codes) {
      cheats.back().codes.push_back(std::move(code));
    }
    return;
  }
  cheats.push_back(std::move(entry));
}

bool JoinsThePrevious(const std::vector<Cheat>& cheats, std::size_t index) {
  return index > 0 &&
         JoinsTheLast(std::span(cheats).first(index), cheats[index]);
}

void AppendHex(std::string& out, unsigned number, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out += hex::kDigits[(number >> shift) & 0xF];
  }
}

std::string LettersOf(const Code& code) {
  if (code.kind == CodeKind::kGameGenie) return code.text;
  return std::string(Convert(ItemOf(code)).code.view());
}

void AppendRaw(std::string& out, const Code& code) {
  const Item item = ItemOf(code);
  StringOut text{out};
  AddRawForm(text, item.address, item.value, item.compare);
}

void AppendCodeText(std::string& out, const Code& code) {
  switch (code.kind) {
    case CodeKind::kGameGenie:
    case CodeKind::kRocky:
    case CodeKind::kTemplate: out += code.text; break;
    case CodeKind::kRom: out += LettersOf(code); break;
    case CodeKind::kRam: AppendRaw(out, code); break;
  }
}

std::string NameOf(const Code& code) {
  std::string name;
  switch (code.kind) {
    case CodeKind::kGameGenie: name = "the Game Genie code "; break;
    case CodeKind::kRom: name = "the ROM code "; break;
    case CodeKind::kRam: name = "the RAM code "; break;
    case CodeKind::kRocky: name = "the Pro Action Rocky code "; break;
    case CodeKind::kTemplate: name = "the template "; break;
  }
  if (code.kind == CodeKind::kRom || code.kind == CodeKind::kRam) {
    AppendRaw(name, code);
  } else {
    name += ShowItem(code.text, code.text.size());
  }
  return name;
}

void AppendUtf8(std::string& out, unsigned point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    unsigned minimum = 0;
    unsigned point = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, minimum = 0x10000, point = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = 3, minimum = 0x800, point = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, minimum = 0x80, point = lead & 0x1F;
    } else if (lead >= 0x80) {
      return false;
    }
    if (lead >= 0xF5 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

Unheld::Unheld(CheatFormat format, const std::vector<Cheat>& cheats,
               std::size_t index)
    : format_(format), cheat_(cheats[index]), index_(index) {
  joining_ = JoinsThePrevious(cheats, index);
}

void Unheld::Add(std::string what) { parts_.push_back(std::move(what)); }

void Unheld::AddExtras() {
  for (const Extra& extra : cheat_.extras) {
    Add("the RetroArch key " + extra.key);
  }
}

void Unheld::AddBytes(std::string_view bytes, std::string_view what) {
  if (FindAnyOf(cheat_.description, bytes) != std::string_view::npos) {
    Add("the description's " + std::string(what));
  }
}

void Unheld::AddJoining() {
  if (joining_) {
    Add("this cheat apart from the one before it (the same description and "
        "state): they read back as one");
  }
}

void Unheld::Finish(std::vector<Problem>& problems) {
  if (parts_.empty()) return;
  std::string message(InfoOf(format_).title);
  message += " cannot hold ";
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    if (i > 0) message += ", ";
    message += parts_[i];
  }
  problems.push_back(
      {cheat_.line, cheat_.description, std::move(message), index_});
}

}  // namespace converter::formats
