// Nestopia's XML cheat files, which Mesen 1 also reads:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <cheats version="1.0">
//     <cheat enabled="1">
//       <genie>SXIOPO</genie>
//       <description>Infinite lives</description>
//     </cheat>
//   </cheats>
//
// A cheat holds one code: <genie> letters, <rocky> digits, or <address>,
// <value> and optionally <compare> as numbers ("0x91D9"), which Nestopia
// takes first when a cheat has several.  It is off only with enabled="0".
// Nestopia keeps 63 bytes of a description.
#include <string>
#include <string_view>
#include <vector>

#include "converter/cheats.h"
#include "converter/converter.h"
#include "converter/private/formats.h"

namespace converter::formats {
namespace {

constexpr std::size_t kMaxDescription = 63;

// A reader of just the XML these files use: a prolog, elements with
// attributes, text with entities and CDATA, comments.
class Xml {
 public:
  explicit Xml(std::string_view bytes) : bytes_(SkipByteOrderMark(bytes)) {}

  struct Tag {
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string>> attributes;
    bool closing = false;      // </name>
    bool selfClosing = false;  // <name/>
    std::uint64_t line = 0;
  };

  // Skips blanks, comments, declarations and (where `skipText`) text up to
  // the next tag, and reads it; false at the end or on an error.
  bool NextTag(Tag& tag, bool skipText);
  // The text up to the next tag, entities decoded; false on an error.
  bool ReadText(std::string& text);
  // Skips the rest of an element whose start tag was just read.
  bool SkipElement(const Tag& start);

  const std::string& error() const { return error_; }
  // Keeps the first error; returns false.
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  std::uint64_t Line() {
    for (; counted_ < at_; ++counted_) line_ += bytes_[counted_] == '\n';
    return line_;
  }

 private:
  bool SkipPast(std::string_view end) {
    const std::size_t found = bytes_.find(end, at_);
    if (found == std::string_view::npos)
      return Fail("an unclosed " + std::string(end.substr(0, 1)) + "...");
    at_ = found + end.size();
    return true;
  }
  std::string_view Name();
  bool ReadAttribute(Tag& tag);
  bool AppendEntity(std::string& text);

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t counted_ = 0;
  std::uint64_t line_ = 1;
  std::string error_;
};

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
         c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsXmlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Xml::Name() {
  const std::size_t start = at_;
  while (at_ < bytes_.size() && IsNameByte(bytes_[at_])) ++at_;
  return bytes_.substr(start, at_ - start);
}

bool Xml::AppendEntity(std::string& text) {
  const std::size_t end = bytes_.find(';', at_);
  if (end == std::string_view::npos || end - at_ > 10) {
    return Fail("an '&' that starts no entity");
  }
  const std::string_view name = bytes_.substr(at_ + 1, end - at_ - 1);
  at_ = end + 1;
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kNamed) {
    if (name == entity) {
      text += c;
      return true;
    }
  }
  unsigned point = 0;
  if (name.starts_with("#x")) {
    const auto number = ParseHex(name.substr(2), 6);
    if (!number) return Fail("the entity &" + std::string(name) + ";");
    point = *number;
  } else if (name.starts_with('#') && name.size() > 1) {
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9')
        return Fail("the entity &" + std::string(name) + ";");
      point = point * 10 + static_cast<unsigned>(c - '0');
    }
  } else {
    return Fail("the entity &" + std::string(name) + ";");
  }
  if (point > 0x10FFFF) return Fail("the entity &" + std::string(name) + ";");
  AppendUtf8(text, point);
  return true;
}

bool Xml::ReadAttribute(Tag& tag) {
  const std::string_view name = Name();
  while (at_ < bytes_.size() && IsXmlBlank(bytes_[at_])) ++at_;
  if (name.empty() || at_ >= bytes_.size() || bytes_[at_] != '=') {
    return Fail("an attribute without a value");
  }
  ++at_;
  while (at_ < bytes_.size() && IsXmlBlank(bytes_[at_])) ++at_;
  if (at_ >= bytes_.size() || (bytes_[at_] != '"' && bytes_[at_] != '\'')) {
    return Fail("an attribute value without quotes");
  }
  const char quote = bytes_[at_++];
  std::string value;
  while (at_ < bytes_.size() && bytes_[at_] != quote) {
    if (bytes_[at_] == '&') {
      if (!AppendEntity(value)) return false;
    } else {
      value += bytes_[at_++];
    }
  }
  if (at_ >= bytes_.size()) return Fail("an unclosed attribute value");
  ++at_;
  tag.attributes.emplace_back(name, std::move(value));
  return true;
}

bool Xml::NextTag(Tag& tag, bool skipText) {
  tag = Tag{};
  for (;;) {
    while (at_ < bytes_.size() && IsXmlBlank(bytes_[at_])) ++at_;
    if (at_ >= bytes_.size()) return false;
    if (bytes_[at_] != '<') {
      if (!skipText) return Fail("text where a tag was expected");
      const std::size_t next = bytes_.find('<', at_);
      if (next == std::string_view::npos) return false;
      at_ = next;
      continue;
    }
    const std::string_view rest = bytes_.substr(at_);
    if (rest.starts_with("<?")) {
      if (!SkipPast("?>")) return false;
    } else if (rest.starts_with("<!--")) {
      if (!SkipPast("-->")) return false;
    } else if (rest.starts_with("<!")) {
      if (!SkipPast(">")) return false;
    } else {
      break;
    }
  }
  tag.line = Line();
  ++at_;
  if (at_ < bytes_.size() && bytes_[at_] == '/') {
    tag.closing = true;
    ++at_;
  }
  tag.name = Name();
  if (tag.name.empty()) return Fail("a tag without a name");
  for (;;) {
    while (at_ < bytes_.size() && IsXmlBlank(bytes_[at_])) ++at_;
    if (at_ >= bytes_.size()) return Fail("an unclosed tag");
    if (bytes_[at_] == '>') {
      ++at_;
      return true;
    }
    if (bytes_.substr(at_).starts_with("/>")) {
      at_ += 2;
      tag.selfClosing = true;
      return true;
    }
    if (tag.closing || !ReadAttribute(tag)) {
      return Fail("a malformed tag <" + std::string(tag.name));
    }
  }
}

bool Xml::ReadText(std::string& text) {
  while (at_ < bytes_.size()) {
    const char c = bytes_[at_];
    if (c == '&') {
      if (!AppendEntity(text)) return false;
    } else if (bytes_.substr(at_).starts_with("<![CDATA[")) {
      const std::size_t end = bytes_.find("]]>", at_);
      if (end == std::string_view::npos) return Fail("an unclosed CDATA");
      text += bytes_.substr(at_ + 9, end - at_ - 9);
      at_ = end + 3;
    } else if (bytes_.substr(at_).starts_with("<!--")) {
      if (!SkipPast("-->")) return false;
    } else if (c == '<') {
      return true;
    } else {
      text += c;
      ++at_;
    }
  }
  return Fail("text that runs to the end of the file");
}

bool Xml::SkipElement(const Tag& start) {
  if (start.selfClosing) return true;
  int depth = 1;
  Tag tag;
  while (depth > 0) {
    if (!NextTag(tag, true))
      return Fail("an unclosed <" + std::string(start.name) + ">");
    if (tag.closing) {
      --depth;
    } else if (!tag.selfClosing) {
      ++depth;
    }
  }
  return true;
}

const std::string* Attribute(const Xml::Tag& tag, std::string_view name) {
  for (const auto& [key, value] : tag.attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Nestopia's numbers: 0x and hex digits, or decimal digits.
std::optional<unsigned> Number(std::string_view text) {
  text = TrimBlanks(text);
  if (text.starts_with("0x") || text.starts_with("0X")) {
    return ParseHex(text.substr(2), 4);
  }
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number;
}

// The children of one <cheat>, as text.
struct CheatElement {
  std::optional<std::string> genie, rocky, address, value, compare;
  std::string description;
};

// The one code of a cheat, as Nestopia takes it: the numbers first.
void ReadCheatCode(const CheatElement& element, Cheat& cheat,
                   std::vector<Problem>& problems) {
  const auto refuse = [&](std::string message) {
    AddProblem(problems, cheat.line, cheat.description, std::move(message));
  };
  if (element.address) {
    const std::optional<unsigned> address = Number(*element.address);
    std::optional<unsigned> value, compare;
    if (element.value) value = Number(*element.value);
    if (element.compare) compare = Number(*element.compare);
    if (!address || *address > 0xFFFF || !value || *value > 0xFF ||
        (element.compare && (!compare || *compare > 0xFF))) {
      refuse(
          "the <address>, <value> and <compare> are not an address and "
          "bytes");
      return;
    }
    Code code;
    code.kind = *address >= 0x8000 ? CodeKind::kRom : CodeKind::kRam;
    code.address = static_cast<std::uint16_t>(*address);
    code.value = static_cast<std::uint8_t>(*value);
    if (compare) code.compare = static_cast<std::uint8_t>(*compare);
    // The letters that say the same are kept as letters.
    if (element.genie) {
      CodeRead letters = ReadCode(TrimBlanks(*element.genie));
      if (letters.code && letters.code->kind == CodeKind::kGameGenie &&
          letters.code->address == code.address &&
          letters.code->value == code.value &&
          letters.code->compare == code.compare) {
        code = std::move(*letters.code);
      }
    }
    cheat.codes.push_back(std::move(code));
    return;
  }
  const std::optional<std::string>& text =
      element.genie ? element.genie : element.rocky;
  if (!text) {
    refuse("a <cheat> without <genie>, <rocky> or <address>");
    return;
  }
  const bool rocky = !element.genie;
  if (rocky) {
    if (std::optional<Code> code = ReadRockyCode(TrimBlanks(*text))) {
      cheat.codes.push_back(std::move(*code));
    } else {
      refuse(ShowItem(*text, text->size()) + ": not a Pro Action Rocky code");
    }
    return;
  }
  CodeRead read = ReadCode(TrimBlanks(*text));
  if (read.code && read.code->kind == CodeKind::kRocky) {
    refuse(ShowItem(*text, text->size()) + ": not a Game Genie code");
  } else if (read.code) {
    cheat.codes.push_back(std::move(*read.code));
  } else {
    refuse(std::move(read.refusal));
  }
}

// Reads one <cheat> after its start tag; false on an error.
bool ReadCheat(Xml& xml, const Xml::Tag& start, CheatFile& file) {
  Cheat cheat;
  cheat.line = start.line;
  const std::string* enabled = Attribute(start, "enabled");
  cheat.enabled = enabled == nullptr || *enabled != "0";
  CheatElement element;
  Xml::Tag tag;
  while (!start.selfClosing) {
    if (!xml.NextTag(tag, false)) return xml.Fail("an unclosed <cheat>");
    if (tag.closing) break;  // </cheat>
    std::string text;
    if (!tag.selfClosing) {
      if (!xml.ReadText(text)) return false;
      Xml::Tag end;
      if (!xml.NextTag(end, false) || !end.closing || end.name != tag.name) {
        // Built in place: GCC 12 at -O3 takes "<" + std::string(...) here
        // for an overlapping copy (-Wrestrict).
        std::string message = "<";
        message += tag.name;
        message += "> holds more than text";
        return xml.Fail(std::move(message));
      }
    }
    if (tag.name == "genie") element.genie = std::move(text);
    if (tag.name == "rocky") element.rocky = std::move(text);
    if (tag.name == "address") element.address = std::move(text);
    if (tag.name == "value") element.value = std::move(text);
    if (tag.name == "compare") element.compare = std::move(text);
    if (tag.name == "description") element.description = std::move(text);
  }
  cheat.description = std::move(element.description);
  ReadCheatCode(element, cheat, file.problems);
  AddEntry(file.cheats, std::move(cheat));
  return true;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n'
                   ? ' '
                   : c;
    }
  }
}

void AppendElement(std::string& out, std::string_view name,
                   std::string_view text) {
  out += "    <";
  out += name;
  out += '>';
  AppendEscaped(out, text);
  out += "</";
  out += name;
  out += ">\n";
}

void AppendNumber(std::string& out, std::string_view name, unsigned number,
                  int digits) {
  std::string text = "0x";
  AppendHex(text, number, digits);
  AppendElement(out, name, text);
}

}  // namespace

bool LooksLikeNestopia(std::string_view firstLine) {
  return firstLine.starts_with('<');
}

CheatFile ReadNestopia(std::string_view bytes) {
  CheatFile file;
  Xml xml(bytes);
  Xml::Tag tag;
  if (!xml.NextTag(tag, false) || tag.closing || tag.name != "cheats") {
    AddProblem(file.problems, xml.Line(), {},
               xml.error().empty() ? "the file holds no <cheats>"
                                   : "the XML is broken here: " + xml.error());
    return file;
  }
  while (!tag.selfClosing) {
    Xml::Tag child;
    if (!xml.NextTag(child, true)) {
      xml.Fail("an unclosed <cheats>");
      break;
    }
    if (child.closing) break;  // </cheats>
    if (child.name == "cheat") {
      if (!ReadCheat(xml, child, file)) break;
    } else if (!xml.SkipElement(child)) {
      break;
    }
  }
  if (!xml.error().empty()) {
    AddProblem(file.problems, xml.Line(), {},
               "the XML is broken here: " + xml.error());
  }
  return file;
}

void WriteNestopia(const std::vector<Cheat>& cheats, ByteSink& sink,
                   std::vector<Problem>& unheld) {
  SinkBuffer out(sink);
  std::string& text = out.text();
  text +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cheats version=\"1.0\">\n";
  for (std::size_t i = 0; i < cheats.size(); ++i) {
    const Cheat& cheat = cheats[i];
    Unheld problems(CheatFormat::kNestopia, cheats, i);
    problems.AddExtras();
    problems.AddJoining();
    if (cheat.description.size() > kMaxDescription) {
      problems.Add("a description of " +
                   std::to_string(cheat.description.size()) +
                   " bytes (it reads 63)");
    }
    if (!IsUtf8(cheat.description)) {
      problems.Add("a description that is not UTF-8");
    }
    bool control = false;
    for (const char c : cheat.description) {
      control = control || (static_cast<unsigned char>(c) < 0x20 && c != '\t' &&
                            c != '\n');
    }
    if (control) problems.Add("the description's control characters");
    for (const Code& code : cheat.codes) {
      text += cheat.enabled ? "  <cheat enabled=\"1\">\n"
                            : "  <cheat enabled=\"0\">\n";
      switch (code.kind) {
        case CodeKind::kGameGenie:
        case CodeKind::kTemplate:
          AppendElement(text, "genie", code.text);
          break;
        case CodeKind::kRocky: AppendElement(text, "rocky", code.text); break;
        case CodeKind::kRom:
        case CodeKind::kRam:
          AppendNumber(text, "address", code.address, 4);
          AppendNumber(text, "value", code.value, 2);
          if (code.compare) AppendNumber(text, "compare", *code.compare, 2);
          break;
      }
      if (!cheat.description.empty()) {
        AppendElement(text, "description", cheat.description);
      }
      text += "  </cheat>\n";
    }
    if (cheat.codes.empty()) problems.Add("a cheat without codes");
    problems.Finish(unheld);
    out.FlushWhenFull();
  }
  text += "</cheats>\n";
}

}  // namespace converter::formats
