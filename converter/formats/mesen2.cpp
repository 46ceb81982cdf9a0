// Mesen2's per-game cheat files, JSON:
//
//   {
//     "Cheats": [
//       {
//         "Description": "Infinite lives",
//         "Type": "NesGameGenie",
//         "Enabled": true,
//         "Codes": "SXIOPO\nGOSSIP"
//       }
//     ]
//   }
//
// Codes holds one code a line, all of the cheat's Type: NesGameGenie
// letters, NesProActionRocky digits, or NesCustom "AAAA:VV" or
// "AAAA:VV:CC" (the compare value last).
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/cheats.h"
#include "converter/converter.h"
#include "converter/private/formats.h"

namespace converter::formats {
namespace {

constexpr std::string_view kGenieType = "NesGameGenie";
constexpr std::string_view kRockyType = "NesProActionRocky";
constexpr std::string_view kCustomType = "NesCustom";
// Deeper nesting than this is refused rather than followed.
constexpr int kMaxDepth = 32;

struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  std::string text;               // kString: decoded; kNumber: as written
  std::vector<Json> items;        // kArray: the items; kObject: the values
  std::vector<std::string> keys;  // kObject: the key of each item
  std::uint64_t line = 0;

  const Json* Member(std::string_view name) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == name) return &items[i];
    }
    return nullptr;
  }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view bytes)
      : bytes_(SkipByteOrderMark(bytes)) {}

  bool ParseDocument(Json& value) {
    if (!Parse(value, 0)) return false;
    SkipBlanks();
    return at_ == bytes_.size() || Fail("more after the end of the JSON");
  }
  const std::string& error() const { return error_; }
  std::uint64_t Line() {
    for (; counted_ < at_ && counted_ < bytes_.size(); ++counted_) {
      line_ += bytes_[counted_] == '\n';
    }
    return line_;
  }

 private:
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  void SkipBlanks() {
    while (at_ < bytes_.size() &&
           (bytes_[at_] == ' ' || bytes_[at_] == '\t' || bytes_[at_] == '\n' ||
            bytes_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Take(char c) {
    SkipBlanks();
    if (at_ < bytes_.size() && bytes_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (bytes_.substr(at_).starts_with(word)) {
      at_ += word.size();
      return true;
    }
    return Fail("an unknown word");
  }
  bool Parse(Json& value, int depth);
  bool ParseString(std::string& text);
  bool ParseEscape(std::string& text);
  bool ParseHex4(unsigned& unit);

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t counted_ = 0;
  std::uint64_t line_ = 1;
  std::string error_;
};

bool JsonParser::ParseHex4(unsigned& unit) {
  const auto number = at_ + 4 <= bytes_.size()
                          ? ParseHex(bytes_.substr(at_, 4), 4)
                          : std::nullopt;
  if (!number) return Fail("a \\u without four hex digits");
  at_ += 4;
  unit = *number;
  return true;
}

bool JsonParser::ParseEscape(std::string& text) {
  if (at_ >= bytes_.size()) return Fail("an unclosed string");
  const char c = bytes_[at_++];
  static constexpr std::pair<char, char> kEscapes[] = {
      {'"', '"'},  {'\\', '\\'}, {'/', '/'},  {'b', '\b'},
      {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'}};
  for (const auto& [name, byte] : kEscapes) {
    if (c == name) {
      text += byte;
      return true;
    }
  }
  if (c != 'u') return Fail("an unknown escape");
  unsigned unit = 0;
  if (!ParseHex4(unit)) return false;
  if (unit >= 0xD800 && unit <= 0xDBFF &&
      bytes_.substr(at_).starts_with("\\u")) {
    at_ += 2;
    unsigned low = 0;
    if (!ParseHex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return Fail("a broken surrogate pair");
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  AppendUtf8(text, unit);
  return true;
}

bool JsonParser::ParseString(std::string& text) {
  ++at_;  // the opening quote
  for (;;) {
    const std::size_t run = FindAnyOf(bytes_, "\"\\", at_);
    if (run == std::string_view::npos) return Fail("an unclosed string");
    text += bytes_.substr(at_, run - at_);
    at_ = run + 1;
    if (bytes_[run] == '"') return true;
    if (!ParseEscape(text)) return false;
  }
}

bool JsonParser::Parse(Json& value, int depth) {
  if (depth > kMaxDepth) return Fail("JSON nested too deeply");
  SkipBlanks();
  value.line = Line();
  if (at_ >= bytes_.size()) return Fail("the JSON ends early");
  const char c = bytes_[at_];
  if (c == '"') {
    value.type = Json::Type::kString;
    return ParseString(value.text);
  }
  if (c == '{' || c == '[') {
    const bool object = c == '{';
    value.type = object ? Json::Type::kObject : Json::Type::kArray;
    ++at_;
    if (Take(object ? '}' : ']')) return true;
    do {
      if (object) {
        SkipBlanks();
        std::string key;
        if (at_ >= bytes_.size() || bytes_[at_] != '"') {
          return Fail("an object key that is not a string");
        }
        if (!ParseString(key)) return false;
        if (!Take(':')) return Fail("a key without ':'");
        value.keys.push_back(std::move(key));
      }
      value.items.emplace_back();
      if (!Parse(value.items.back(), depth + 1)) return false;
    } while (Take(','));
    return Take(object ? '}' : ']') ||
           Fail(object ? "an unclosed object" : "an unclosed array");
  }
  if (c == 't' || c == 'f') {
    value.type = Json::Type::kBool;
    value.boolean = c == 't';
    return Word(value.boolean ? "true" : "false");
  }
  if (c == 'n') return Word("null");
  const std::size_t start = at_;
  while (at_ < bytes_.size() &&
         std::string_view("+-0123456789.eE").find(bytes_[at_]) !=
             std::string_view::npos) {
    ++at_;
  }
  if (at_ == start) return Fail("an unexpected character");
  value.type = Json::Type::kNumber;
  value.text = bytes_.substr(start, at_ - start);
  return true;
}

// One line of Codes in the cheat's type.
CodeRead ReadTypedCode(std::string_view type, std::string_view text) {
  CodeRead read;
  if (type == kCustomType) {
    const auto address =
        text.size() >= 4 ? ParseHex(text.substr(0, 4), 4) : std::nullopt;
    const auto value = text.size() >= 7 && text[4] == ':'
                           ? ParseHex(text.substr(5, 2), 2)
                           : std::nullopt;
    const bool compare = text.size() == 10 && text[7] == ':';
    const auto compareValue =
        compare ? ParseHex(text.substr(8, 2), 2) : std::nullopt;
    if (!address || !value || (text.size() != 7 && !compareValue)) {
      read.refusal = ShowItem(text, text.size()) +
                     ": not a NesCustom code (AAAA:VV or AAAA:VV:CC)";
      return read;
    }
    Code& code = read.code.emplace();
    code.kind = *address >= 0x8000 ? CodeKind::kRom : CodeKind::kRam;
    code.address = static_cast<std::uint16_t>(*address);
    code.value = static_cast<std::uint8_t>(*value);
    if (compareValue) code.compare = static_cast<std::uint8_t>(*compareValue);
    return read;
  }
  if (type == kRockyType) {
    read.code = ReadRockyCode(text);
    if (!read.code) {
      read.refusal = ShowItem(text, text.size()) +
                     ": not a Pro Action Rocky code (8 hex digits)";
    }
    return read;
  }
  read = ReadCode(text);
  if (read.code && read.code->kind != CodeKind::kGameGenie &&
      read.code->kind != CodeKind::kTemplate) {
    read.code.reset();
    read.refusal = ShowItem(text, text.size()) + ": not a Game Genie code";
  }
  return read;
}

void ReadCheatObject(const Json& object, CheatFile& file) {
  Cheat cheat;
  cheat.line = object.line;
  const Json* description = object.Member("Description");
  const Json* type = object.Member("Type");
  const Json* enabled = object.Member("Enabled");
  const Json* codes = object.Member("Codes");
  if (description != nullptr && description->type == Json::Type::kString) {
    cheat.description = description->text;
  }
  cheat.enabled = enabled != nullptr && enabled->boolean;
  if (codes != nullptr) cheat.line = codes->line;
  std::string_view typeName;
  if (type != nullptr && type->type == Json::Type::kString) {
    typeName = type->text;
  }
  if (typeName != kGenieType && typeName != kRockyType &&
      typeName != kCustomType) {
    AddProblem(file.problems, cheat.line, cheat.description,
               "the code type \"" + std::string(typeName) +
                   "\" is not one of the NES's (NesGameGenie, "
                   "NesProActionRocky, NesCustom)");
  } else if (codes != nullptr && codes->type == Json::Type::kString) {
    Lines lines(codes->text);
    std::string_view line;
    while (lines.Next(line)) {
      const std::string_view text = TrimBlanks(line);
      if (text.empty()) continue;
      CodeRead read = ReadTypedCode(typeName, text);
      if (read.code) {
        cheat.codes.push_back(std::move(*read.code));
      } else {
        AddProblem(file.problems, cheat.line, cheat.description,
                   std::move(read.refusal));
      }
    }
  }
  AddEntry(file.cheats, std::move(cheat));
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      out += "\\u00";
      AppendHex(out, byte, 2);
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string_view TypeOf(const Code& code) {
  switch (code.kind) {
    case CodeKind::kGameGenie:
    case CodeKind::kTemplate: return kGenieType;
    case CodeKind::kRocky: return kRockyType;
    case CodeKind::kRom:
    case CodeKind::kRam: return kCustomType;
  }
  return kGenieType;
}

void AppendEntry(std::string& out, const Cheat& cheat, std::string_view type,
                 std::span<const Code> codes, bool& first) {
  out += first ? "\n    {\n" : ",\n    {\n";
  first = false;
  out += "      \"Description\": ";
  AppendJsonString(out, cheat.description);
  out += ",\n      \"Type\": \"";
  out += type;
  out += cheat.enabled ? "\",\n      \"Enabled\": true,\n      \"Codes\": \""
                       : "\",\n      \"Enabled\": false,\n      \"Codes\": \"";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) out += "\\n";
    const Code& code = codes[i];
    if (type == kCustomType) {
      AppendHex(out, code.address, 4);
      out += ':';
      AppendHex(out, code.value, 2);
      if (code.compare) {
        out += ':';
        AppendHex(out, *code.compare, 2);
      }
    } else {
      // Code letters and hex digits need no escape.
      out += code.text;
    }
  }
  out += "\"\n    }";
}

}  // namespace

bool LooksLikeMesen2(std::string_view firstLine) {
  return firstLine.starts_with('{');
}

CheatFile ReadMesen2(std::string_view bytes) {
  CheatFile file;
  JsonParser parser(bytes);
  Json document;
  if (!parser.ParseDocument(document)) {
    AddProblem(file.problems, parser.Line(), {},
               "the JSON is broken here: " + parser.error());
    return file;
  }
  const Json* cheats = document.Member("Cheats");
  if (cheats == nullptr || cheats->type != Json::Type::kArray) {
    AddProblem(file.problems, document.line, {},
               "the JSON holds no \"Cheats\" array");
    return file;
  }
  for (const Json& object : cheats->items) {
    if (object.type == Json::Type::kObject) {
      ReadCheatObject(object, file);
    } else {
      AddProblem(file.problems, object.line, {},
                 "an entry of \"Cheats\" that is not an object");
    }
  }
  return file;
}

void WriteMesen2(const std::vector<Cheat>& cheats, ByteSink& sink,
                 std::vector<Problem>& unheld) {
  SinkBuffer out(sink);
  std::string& text = out.text();
  text += "{\n  \"Cheats\": [";
  bool first = true;
  for (std::size_t i = 0; i < cheats.size(); ++i) {
    const Cheat& cheat = cheats[i];
    Unheld problems(CheatFormat::kMesen2, cheats, i);
    problems.AddExtras();
    problems.AddJoining();
    if (!IsUtf8(cheat.description)) {
      problems.Add("a description that is not UTF-8");
    }
    // One entry for each run of codes of one type.
    const std::span<const Code> codes = cheat.codes;
    std::size_t start = 0;
    while (start < codes.size()) {
      std::size_t end = start + 1;
      while (end < codes.size() && TypeOf(codes[end]) == TypeOf(codes[start])) {
        ++end;
      }
      AppendEntry(text, cheat, TypeOf(codes[start]),
                  codes.subspan(start, end - start), first);
      start = end;
    }
    if (codes.empty()) AppendEntry(text, cheat, kGenieType, {}, first);
    problems.Finish(unheld);
    out.FlushWhenFull();
  }
  text += first ? "]\n}\n" : "\n  ]\n}\n";
}

}  // namespace converter::formats
