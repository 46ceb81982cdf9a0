// The converter panel's binding over the converter library (see
// panel_bindings.h).  Every conversion, message, output line and file is the
// library's; this file only reads the text as quorvel-codes reads its
// standard input (item by item from a plain list, code by code from a cheat
// file), frames messages as quorvel-codes does, and writes what the library
// gives as JSON rows.
#include "web/panel_bindings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/cheats.h"
#include "converter/converter.h"
#include "converter/rom/rom.h"
#include "web/private/json_text.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define QUORVEL_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define QUORVEL_EXPORT
#endif

struct QuorvelPanel {
  std::string input;
  std::string output;
  std::string messages;
  std::optional<converter::Cartridge> rom;  // read whole, for patches too
};

namespace {

using web::AppendJsonString;
using web::AppendJsonText;

// The file extension of each format's files, for the names the page gives
// its downloads.
std::string_view ExtensionOf(converter::Format format) {
  switch (format) {
    case converter::Format::kLine:
    case converter::Format::kCode:
    case converter::Format::kRaw: return "txt";
    case converter::Format::kJson: return "jsonl";
  }
  return "txt";
}

std::string_view ExtensionOf(converter::CheatFormat format) {
  switch (format) {
    case converter::CheatFormat::kRetroArch:
    case converter::CheatFormat::kFceux:
    case converter::CheatFormat::kBizHawk: return "cht";
    case converter::CheatFormat::kNestopia: return "xml";
    case converter::CheatFormat::kMesen2: return "json";
    case converter::CheatFormat::kList: return "txt";
  }
  return "txt";
}

std::string_view InputOf(const QuorvelPanel* panel, std::size_t length) {
  return std::string_view(panel->input).substr(0, length);
}

void AddMessage(QuorvelPanel* panel, std::string_view message) {
  panel->messages += message;
  panel->messages += '\n';
}

// How quorvel-codes reads a text from its standard input: a plain list item
// by item, a cheat file code by code (its problems first).  The cheats are
// kept, as the origins given refer to their descriptions.
class CodesOfText {
 public:
  explicit CodesOfText(std::string_view text)
      : text_(text), format_(converter::RecogniseCheatFormat(text)) {}

  // Calls onCode(kept, fullLength, origin) for each item or code and
  // onProblem(problem) for each problem of a cheat file.
  template <typename OnCode, typename OnProblem>
  void Visit(OnCode&& onCode, OnProblem&& onProblem) {
    if (format_ == converter::CheatFormat::kList) {
      struct Sink final : converter::ItemReader::Sink {
        explicit Sink(OnCode& c) : callback(c) {}
        void OnItem(std::string_view kept, std::size_t fullLength,
                    std::uint64_t line) override {
          callback(kept, fullLength,
                   converter::Origin{converter::Origin::Kind::kLine, line});
        }
        OnCode& callback;
      } sink(onCode);
      converter::ItemReader reader;
      reader.Feed(text_, sink);
      reader.Finish(sink);
      return;
    }
    file_ = converter::ReadCheats(format_, text_);
    for (const converter::Problem& problem : file_.problems) {
      onProblem(problem);
    }
    for (const converter::Cheat& cheat : file_.cheats) {
      const converter::Origin origin{
          converter::Origin::Kind::kLine, cheat.line, {}, cheat.description};
      for (const converter::Code& code : cheat.codes) {
        const std::string text = converter::CodeText(code);
        onCode(std::string_view(text), text.size(), origin);
      }
    }
  }

 private:
  std::string_view text_;
  converter::CheatFormat format_;
  converter::CheatFile file_;
};

// Where in the item (as ShowItem quotes it) the character stands that a
// refusal names: "'Q' (letter 4)" is the fourth letter of a code, dashes not
// counted; "'G' (address digit 3)" the third digit of a raw code's address,
// and so on for the compare and the value.  Nothing where the reason names
// no character, or where the character found is not the one it quotes.
//
// The library says which character it refuses only in words; were it to say
// where, this would be a field of Parsed.
std::optional<std::pair<std::size_t, std::size_t>> MarkOf(
    std::string_view kept, std::size_t fullLength, std::string_view reason) {
  if (fullLength != kept.size() || kept.size() > converter::kMaxItemBytes) {
    return std::nullopt;  // an overlong item is quoted cut
  }
  const std::size_t open = reason.find(" (");
  const std::size_t close = reason.find(')', open);
  if (!reason.starts_with('\'') || open == std::string_view::npos ||
      close == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view quoted = reason.substr(1, open - 2);
  const std::string_view where = reason.substr(open + 2, close - open - 2);
  const std::size_t space = where.rfind(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view kind = where.substr(0, space);
  const std::size_t ordinal = static_cast<std::size_t>(
      std::atoi(std::string(where.substr(space + 1)).c_str()));
  if (ordinal == 0) return std::nullopt;

  std::optional<std::size_t> at;
  if (kind == "letter") {
    std::size_t letters = 0;
    for (std::size_t i = 0; i < kept.size() && !at; ++i) {
      if (kept[i] != '-' && ++letters == ordinal) at = i;
    }
  } else {
    std::size_t start = 0;
    if (kept.starts_with('$')) {
      start = 1;
    } else if (kept.starts_with("0x") || kept.starts_with("0X")) {
      start = 2;
    }
    const std::size_t colon = kept.find(':', start);
    const std::size_t question = kept.substr(0, colon).find('?', start);
    std::size_t field = std::string_view::npos;
    if (kind == "address digit") field = start;
    if (kind == "compare digit" && question != std::string_view::npos) {
      field = question + 1;
    }
    if (kind == "value digit" && colon != std::string_view::npos) {
      field = colon + 1;
    }
    if (field != std::string_view::npos && field + ordinal - 1 < kept.size()) {
      at = field + ordinal - 1;
    }
  }
  if (!at) return std::nullopt;
  const std::string shownByte = converter::ShowItem(kept.substr(*at, 1), 1);
  if (shownByte != quoted) return std::nullopt;
  const std::size_t begin =
      converter::ShowItem(kept.substr(0, *at), *at).size();
  return std::pair{begin, begin + shownByte.size()};
}

// The reverse of ShowItem for an item quoted whole: the bytes it shows, or
// nothing where `shown` is no item as ShowItem quotes one.
std::optional<std::string> UnshowItem(std::string_view shown) {
  std::string bytes;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
    if (shown[i] != '\\') {
      bytes += shown[i];
    } else if (i + 1 < shown.size() && shown[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (i + 3 < shown.size() && shown[i + 1] == 'x') {
      const std::string digits(shown.substr(i + 2, 2));
      char* end = nullptr;
      const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
      if (end != digits.c_str() + 2) return std::nullopt;
      bytes += static_cast<char>(value);
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  if (bytes.empty() || converter::ShowItem(bytes, bytes.size()) != shown) {
    return std::nullopt;
  }
  return bytes;
}

void AppendMark(std::string& json, std::pair<std::size_t, std::size_t> mark) {
  json += ",\"mark\":[" + std::to_string(mark.first) + ',' +
          std::to_string(mark.second) + ']';
}

// The look-up's lines of the line format, without their indent.
void AppendRomLines(std::string& json, const std::string& lines) {
  json += ",\"rom\":[";
  bool first = true;
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string_view line(lines.data() + start, end - start);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (!first) json += ',';
    first = false;
    AppendJsonString(json, line);
    start = end + 1;
  }
  json += ']';
}

// Writes the members of one item's row, from "item" on.
class CodeRows {
 public:
  explicit CodeRows(const converter::Cartridge* rom) : rom_(rom) {}

  void Append(std::string& json, std::string_view kept,
              std::size_t fullLength) {
    const std::string shown = converter::ShowItem(kept, fullLength);
    json += "\"item\":";
    AppendJsonString(json, shown);
    const converter::Parsed checked = converter::CheckItem(kept, fullLength);
    const auto is = [&](converter::Item::Kind kind) {
      return checked.item && checked.item->kind == kind;
    };
    if (!is(converter::Item::Kind::kCode) && !is(converter::Item::Kind::kRaw)) {
      // Read as quorvel-codes reads it without --system: perhaps another
      // console's code by its shape, else its refusal, or for a RAM code
      // what it is: the item as shown, ": ", the reason.  The page has no
      // --kind, and 8 hex digits are refused as codes it does not read.
      const converter::Parsed read =
          converter::ReadItem(kept, fullLength, converter::SystemChoice{});
      if (read.item) {
        AppendOtherSystem(json, kept, *read.item);
        return;
      }
      const bool ram = is(converter::Item::Kind::kRam);
      const std::string_view reason =
          std::string_view(read.refusal).substr(shown.size() + 2);
      json += ram ? ",\"kind\":\"ram\",\"reason\":"
                  : ",\"kind\":\"refused\",\"reason\":";
      AppendJsonString(json, reason);
      if (const auto mark = MarkOf(kept, fullLength, reason)) {
        AppendMark(json, *mark);
      }
      return;
    }
    const converter::Item& item = *checked.item;
    const converter::Conversion conversion = converter::Convert(item);
    const bool code = item.kind == converter::Item::Kind::kCode;
    json += code ? ",\"kind\":\"code\",\"result\":"
                 : ",\"kind\":\"raw\",\"result\":";
    AppendJsonString(json, code ? converter::RawForm(conversion)
                                : std::string(conversion.code.view()));
    if (!conversion.canonical) {
      json += ",\"canonical\":";
      AppendJsonString(json, conversion.code.view());
    }
    if (rom_ != nullptr) {
      converter::LookUp(*rom_, conversion, converter::LookUpShows::kOffsets,
                        lookUp_);
      line_.clear();
      converter::AppendResult(line_, converter::Format::kLine, kept, item,
                              conversion, {}, &lookUp_);
      AppendRomLines(json, line_.substr(line_.find('\n') + 1));
    }
  }

 private:
  // Another console's code or raw form: its other form as quorvel-codes
  // writes it (the raw format for a code, the code format for a raw form),
  // and the system it is of.  A ROM is a NES cartridge: no look-up.
  void AppendOtherSystem(std::string& json, std::string_view kept,
                         const converter::Item& item) {
    const converter::Conversion conversion = converter::Convert(item);
    const bool code = item.kind == converter::Item::Kind::kCode;
    line_.clear();
    converter::AppendResult(
        line_, code ? converter::Format::kRaw : converter::Format::kCode, kept,
        item, conversion, {});
    if (!line_.empty() && line_.back() == '\n') line_.pop_back();
    json += code ? ",\"kind\":\"code\",\"result\":"
                 : ",\"kind\":\"raw\",\"result\":";
    AppendJsonString(json, line_);
    json += ",\"system\":";
    AppendJsonString(json, converter::SystemOf(item));
  }

  const converter::Cartridge* rom_;
  converter::RomLookUp lookUp_;
  std::string line_;
};

// Writes the rows of a plain list's items as they come.
class RowWriter final : public converter::ItemReader::Sink {
 public:
  RowWriter(std::string& json, const converter::Cartridge* rom,
            std::uint64_t firstLine)
      : json_(json), rows_(rom), lineOffset_(firstLine - 1) {}

  void OnItem(std::string_view kept, std::size_t fullLength,
              std::uint64_t line) override {
    json_ += first_ ? "{" : ",{";
    first_ = false;
    json_ += "\"line\":" + std::to_string(line + lineOffset_) + ',';
    rows_.Append(json_, kept, fullLength);
    json_ += '}';
  }

 private:
  std::string& json_;
  CodeRows rows_;
  std::uint64_t lineOffset_;
  bool first_ = true;
};

void AppendProblemRow(std::string& json, const converter::Problem& problem) {
  json += "{\"line\":" + std::to_string(problem.line);
  if (!problem.description.empty()) {
    json += ",\"description\":";
    AppendJsonText(json, problem.description);
  }
  json += ",\"kind\":\"refused\",\"message\":";
  AppendJsonText(json, problem.message);
  // A refused code's message starts with the code as shown and ": "; a
  // shown item holds no blank.
  const std::string_view message = problem.message;
  const std::size_t colon = message.find(": ");
  if (colon != std::string_view::npos &&
      message.substr(0, colon).find(' ') == std::string_view::npos) {
    if (const auto kept = UnshowItem(message.substr(0, colon))) {
      if (const auto mark =
              MarkOf(*kept, kept->size(), message.substr(colon + 2))) {
        AppendMark(json, *mark);
      }
    }
  }
  json += '}';
}

void AppendCheatRow(std::string& json, const converter::Cheat& cheat,
                    CodeRows& rows) {
  json += "{\"line\":" + std::to_string(cheat.line) + ",\"description\":";
  AppendJsonText(json, cheat.description);
  json += cheat.enabled ? ",\"enabled\":true" : ",\"enabled\":false";
  json += ",\"codes\":[";
  for (std::size_t i = 0; i < cheat.codes.size(); ++i) {
    json += i == 0 ? "{" : ",{";
    const std::string text = converter::CodeText(cheat.codes[i]);
    rows.Append(json, text, text.size());
    json += '}';
  }
  json += "]}";
}

void AppendFormatName(std::string& json, converter::CheatFormat format) {
  const converter::CheatFormatInfo& info = converter::InfoOf(format);
  json += "\"name\":";
  AppendJsonString(json, info.name);
  json += ",\"title\":";
  AppendJsonString(json, info.title);
}

// Runs one call's work, and where memory runs out, what `failed` gives.  The
// page's build has no exceptions here (they would slow every call down): a
// failed allocation there reaches the page, which says that memory ran out.
template <typename Work, typename Failed>
auto Guarded(Work&& work, [[maybe_unused]] Failed&& failed)
    -> decltype(work()) {
#ifdef __cpp_exceptions
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return failed();
  }
#else
  return work();
#endif
}

// Runs a call that writes a file: its output and its messages start empty,
// and where memory runs out both are emptied again and the call gives -1.
template <typename Work>
int Written(QuorvelPanel* panel, Work&& work) {
  panel->output.clear();
  panel->messages.clear();
  return Guarded(work, [&] {
    panel->output = std::string();
    panel->messages = std::string();
    return -1;
  });
}

// One list of formats as JSON objects: each row's name (`appendName`), its
// summary and the extension of its files.
template <typename Row, typename AppendName>
void AppendFormatList(std::string& json, std::span<const Row> rows,
                      AppendName&& appendName) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    json += i == 0 ? "{" : ",{";
    appendName(json, rows[i]);
    json += ",\"summary\":";
    AppendJsonString(json, rows[i].summary);
    json += ",\"extension\":";
    AppendJsonString(json, ExtensionOf(rows[i].format));
    json += '}';
  }
}

}  // namespace

extern "C" {

QUORVEL_EXPORT QuorvelPanel* quorvel_panel_create() {
  return new (std::nothrow) QuorvelPanel;
}

QUORVEL_EXPORT void quorvel_panel_destroy(QuorvelPanel* panel) { delete panel; }

QUORVEL_EXPORT char* quorvel_panel_input(QuorvelPanel* panel,
                                         std::size_t size) {
  return Guarded(
      [&] {
        panel->input.resize(size);
        return panel->input.data();
      },
      [&] { return nullptr; });
}

QUORVEL_EXPORT const char* quorvel_panel_output(const QuorvelPanel* panel) {
  return panel->output.data();
}

QUORVEL_EXPORT std::size_t quorvel_panel_output_length(
    const QuorvelPanel* panel) {
  return panel->output.size();
}

QUORVEL_EXPORT const char* quorvel_panel_messages(const QuorvelPanel* panel) {
  return panel->messages.data();
}

QUORVEL_EXPORT std::size_t quorvel_panel_messages_length(
    const QuorvelPanel* panel) {
  return panel->messages.size();
}

QUORVEL_EXPORT int quorvel_panel_recognise(QuorvelPanel* panel,
                                           std::size_t length) {
  const converter::CheatFormat format =
      converter::RecogniseCheatFormat(InputOf(panel, length));
  panel->output = "{";
  AppendFormatName(panel->output, format);
  panel->output += '}';
  return format == converter::CheatFormat::kList ? 0 : 1;
}

QUORVEL_EXPORT int quorvel_panel_convert(QuorvelPanel* panel,
                                         std::size_t length,
                                         std::uint32_t firstLine) {
  panel->output.clear();
  return Guarded(
      [&] {
        panel->output += '[';
        RowWriter rows(panel->output, panel->rom ? &*panel->rom : nullptr,
                       firstLine == 0 ? 1 : firstLine);
        converter::ItemReader reader;
        reader.Feed(InputOf(panel, length), rows);
        reader.Finish(rows);
        panel->output += ']';
        return 0;
      },
      [&] {
        panel->output = std::string();
        return -1;
      });
}

QUORVEL_EXPORT int quorvel_panel_cheats(QuorvelPanel* panel,
                                        std::size_t length) {
  panel->output.clear();
  return Guarded(
      [&] {
        const std::string_view text = InputOf(panel, length);
        const converter::CheatFormat format =
            converter::RecogniseCheatFormat(text);
        const converter::CheatFile file = converter::ReadCheats(format, text);
        // The problems by line, each before the first cheat on a later line.
        std::vector<const converter::Problem*> problems;
        problems.reserve(file.problems.size());
        for (const converter::Problem& problem : file.problems) {
          problems.push_back(&problem);
        }
        std::stable_sort(
            problems.begin(), problems.end(),
            [](const converter::Problem* a, const converter::Problem* b) {
              return a->line < b->line;
            });
        std::string& json = panel->output;
        json += '{';
        AppendFormatName(json, format);
        json += '}';
        CodeRows rows(panel->rom ? &*panel->rom : nullptr);
        std::size_t next = 0;
        for (const converter::Cheat& cheat : file.cheats) {
          for (; next < problems.size() && problems[next]->line < cheat.line;
               ++next) {
            json += '\n';
            AppendProblemRow(json, *problems[next]);
          }
          json += '\n';
          AppendCheatRow(json, cheat, rows);
        }
        for (; next < problems.size(); ++next) {
          json += '\n';
          AppendProblemRow(json, *problems[next]);
        }
        return 0;
      },
      [&] {
        panel->output = std::string();
        return -1;
      });
}

QUORVEL_EXPORT int quorvel_panel_write(QuorvelPanel* panel, std::size_t length,
                                       const char* format) {
  const auto parsed = converter::ParseFormat(format);
  return Written(panel, [&] {
    if (!parsed) return -1;
    const converter::Cartridge* rom = panel->rom ? &*panel->rom : nullptr;
    const bool looksUp =
        rom != nullptr && (*parsed == converter::Format::kLine ||
                           *parsed == converter::Format::kJson);
    converter::RomLookUp lookUp;
    int leftOut = 0;
    CodesOfText codes(InputOf(panel, length));
    codes.Visit(
        [&](std::string_view kept, std::size_t fullLength,
            const converter::Origin& origin) {
          // Read as quorvel-codes reads it without --system: other
          // consoles' codes by their shape.
          converter::Parsed item =
              converter::ParseItem(kept, fullLength, converter::SystemChoice{});
          if (item.item && rom != nullptr && item.item->ofAnotherRow) {
            item.refusal = converter::ShowItem(kept, fullLength) + ": a " +
                           std::string(item.item->row->title) +
                           " code, and a ROM look-up works with NES Game "
                           "Genie codes only";
            item.item.reset();
          }
          if (!item.item) {
            ++leftOut;
            AddMessage(panel,
                       converter::DescribeOrigin(origin) + ": " + item.refusal);
            return;
          }
          const converter::Conversion conversion =
              converter::Convert(*item.item, converter::NeedsOf(*parsed));
          if (looksUp) {
            converter::LookUp(*rom, conversion,
                              converter::LookUpShows::kOffsets, lookUp);
          }
          converter::AppendResult(panel->output, *parsed, kept, *item.item,
                                  conversion, origin,
                                  looksUp ? &lookUp : nullptr);
        },
        [&](const converter::Problem& problem) {
          ++leftOut;
          AddMessage(panel, converter::DescribeProblem(problem));
        });
    return leftOut;
  });
}

QUORVEL_EXPORT int quorvel_panel_write_cheats(QuorvelPanel* panel,
                                              std::size_t length,
                                              const char* format) {
  const auto target = converter::ParseCheatFormat(format);
  return Written(panel, [&] {
    if (!target) return -1;
    const std::string_view text = InputOf(panel, length);
    const converter::CheatFile file =
        converter::ReadCheats(converter::RecogniseCheatFormat(text), text);
    converter::StringSink sink;
    std::vector<converter::Problem> unheld;
    converter::WriteCheats(*target, file.cheats, sink, unheld);
    panel->output = std::move(sink.text);
    for (const converter::Problem& problem : file.problems) {
      AddMessage(panel, converter::DescribeProblem(problem));
    }
    for (const converter::Problem& problem : unheld) {
      AddMessage(panel, converter::DescribeProblem(problem));
    }
    return static_cast<int>(file.problems.size() + unheld.size());
  });
}

QUORVEL_EXPORT void quorvel_panel_formats(QuorvelPanel* panel) {
  std::string& json = panel->output;
  json = "{\"results\":[";
  AppendFormatList(json, converter::Formats(),
                   [](std::string& out, const converter::FormatInfo& format) {
                     out += "\"name\":";
                     AppendJsonString(out, format.name);
                   });
  json += "],\"cheats\":[";
  AppendFormatList(
      json, converter::CheatFormats(),
      [](std::string& out, const converter::CheatFormatInfo& format) {
        AppendFormatName(out, format.format);
      });
  json += "]}";
}

QUORVEL_EXPORT int quorvel_panel_open_rom(QuorvelPanel* panel,
                                          std::size_t length,
                                          const char* name) {
  panel->output.clear();
  return Guarded(
      [&] {
        converter::RomFile file = converter::ReadRomBytes(
            InputOf(panel, length), name, converter::RomPart::kWholeFile);
        // The file's bytes are held by the ROM now, not needed in the input.
        panel->input = std::string();
        if (!file.rom) {
          panel->output = std::move(file.refusal);
          return 0;
        }
        panel->rom = converter::MakeCartridge(std::move(*file.rom), name);
        return 1;
      },
      [&] {
        panel->output = std::string(name) + ": the file does not fit in memory";
        return 0;
      });
}

QUORVEL_EXPORT void quorvel_panel_close_rom(QuorvelPanel* panel) {
  panel->rom.reset();
}

QUORVEL_EXPORT int quorvel_panel_patch(QuorvelPanel* panel, std::size_t length,
                                       const char* format, int everyBank,
                                       const char* patchName) {
  const auto patchFormat = converter::ParsePatchFormat(format);
  return Written(panel, [&] {
    if (!panel->rom || !patchFormat) return -1;
    // The codes as quorvel-codes --patch takes them: an item refused (a RAM
    // code among them) or a line of a cheat file not read, and nothing is
    // written.
    std::vector<converter::PatchCode> codes;
    bool itemsRefused = false;
    CodesOfText text(InputOf(panel, length));
    text.Visit(
        [&](std::string_view kept, std::size_t fullLength,
            const converter::Origin& origin) {
          converter::Parsed item = converter::ParseItem(kept, fullLength);
          if (!item.item) {
            itemsRefused = true;
            AddMessage(panel,
                       converter::DescribeOrigin(origin) + ": " + item.refusal);
            return;
          }
          codes.push_back({std::string(kept), *item.item, origin});
        },
        [&](const converter::Problem& problem) {
          itemsRefused = true;
          AddMessage(panel, converter::DescribeProblem(problem));
        });
    const converter::PatchPlan plan = converter::PlanPatch(
        *panel->rom, codes, {.everyCandidate = everyBank != 0});
    bool severalCandidates = false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const converter::CodeOutcome& outcome = plan.codes[i];
      if (outcome.why == converter::PatchRefusal::kNone) continue;
      AddMessage(panel, converter::DescribeOrigin(codes[i].origin) + ": " +
                            outcome.refusal);
      severalCandidates |=
          outcome.why == converter::PatchRefusal::kSeveralCandidates;
    }
    const std::string name = patchName;
    if (severalCandidates) {
      AddMessage(panel,
                 "\"Every bank\" writes every candidate of a six-letter code");
    }
    if (itemsRefused) {
      AddMessage(panel, name + ": not written, as an item was refused");
      return 0;
    }
    if (plan.refused) {
      const std::size_t refused = plan.RefusedCount();
      AddMessage(panel, name + ": not written, as " + std::to_string(refused) +
                            (refused == 1 ? " code was" : " codes were") +
                            " refused");
      return 0;
    }
    converter::PatchFile file =
        converter::MakePatchFile(*panel->rom, plan, *patchFormat);
    if (!file.bytes) {
      AddMessage(panel, name + ": not written: " + file.refusal);
      return 0;
    }
    panel->output = std::move(*file.bytes);
    return 1;
  });
}

}  // extern "C"
