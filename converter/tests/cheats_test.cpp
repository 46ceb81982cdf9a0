// Cheat files: each format's fixture read, every format written and read
// back from every other, what a reader refuses and a writer cannot hold,
// with their messages, and the bytes of descriptions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "converter/cheats.h"
#include "converter/converter.h"
#include "converter/tests/cheat_fixtures.h"

namespace converter {
// Failures show formats, cheats and problems as text.
void PrintTo(CheatFormat format, std::ostream* os) {
  *os << InfoOf(format).name;
}
// GoogleTest finds these overloads by argument-dependent lookup, so they have to stay in namespace
// converter with the types they print. The number of the kind is added for what the text alone may
// leave open.
void PrintTo(const Code& code, std::ostream* os) {
  *os << CodeText(code) << " (kind " << static_cast<int>(code.kind) << ")";
}
// The cheat's source line is left out, and SameCheat does not compare it either.
void PrintTo(const Cheat& cheat, std::ostream* os) {
  *os << "{\"" << cheat.description << "\", " << (cheat.enabled ? "on" : "off")
      << ",";
  for (const Code& code : cheat.codes) *os << " " << CodeText(code);
  for (const Extra& extra : cheat.extras) {
    *os << " " << extra.key << "=" << extra.value;
  }
  *os << "}";
}
// The index of the cheat is not printed, so two problems that differ in nothing else would look
// alike in a failure message.
void PrintTo(const Problem& problem, std::ostream* os) {
  *os << "{line " << problem.line << ", \"" << problem.description << "\", \""
      << problem.message << "\"}";
}
}  // namespace converter

namespace {

using converter::Cheat;
using converter::CheatFile;
using converter::CheatFormat;
using converter::Code;
using converter::CodeKind;
using converter::Problem;
using converter::testing::Fixture;

// What a code does, whatever form it was written in: a Game Genie code and
// a ROM code with the same numbers make the same substitution.
struct Effect {
  // Game Genie and ROM codes share kSubstitution, which is what lets a code change its written
  // form between formats and still count as the same.
  enum class What { kSubstitution, kRamWrite, kRocky, kTemplate } what;
  // These three numbers carry a substitution or a RAM write. For the two kinds known by their text
  // they stay at zero and empty.
  std::uint16_t address;
  std::uint8_t value;
  std::optional<std::uint8_t> compare;
  // Filled just for Rocky codes and templates, and left empty for the others, so that a difference
  // in spelling cannot make two equal substitutions differ.
  std::string text;
  // The default comparison takes in all the fields, so EffectOf must give the ones a kind does not
  // use a fixed value.
  bool operator==(const Effect&) const = default;
};

// Reduces a code to what SameCheat may compare. SXIOPO, for example, becomes a substitution at
// 91D9 with the value AD and no compare, the same Effect that the FCEUX line S91D9:AD gives.
Effect EffectOf(const Code& code) {
  switch (code.kind) {
    case CodeKind::kGameGenie:
    case CodeKind::kRom:
      return {Effect::What::kSubstitution, code.address, code.value,
              code.compare, ""};
    case CodeKind::kRam:
      return {Effect::What::kRamWrite, code.address, code.value, code.compare,
              ""};
    case CodeKind::kRocky:
      // Rocky codes and templates are compared by their text alone, so a reader or writer that
      // respells one makes the round trips fail.
      return {Effect::What::kRocky, 0, 0, std::nullopt, code.text};
    case CodeKind::kTemplate:
      return {Effect::What::kTemplate, 0, 0, std::nullopt, code.text};
  }
  // Reached just when the kind is none of those above. A new kind needs its own case: codes that
  // end here all get the same empty Effect and would compare equal whatever they do.
  return {};
}

// Codes and extras must match in order as well as in content. The source line is ignored, since
// the same cheat stands on different lines in different formats.
bool SameCheat(const Cheat& a, const Cheat& b) {
  // The sizes are compared here, before the loop, because the loop indexes both lists with one
  // counter.
  if (a.description != b.description || a.enabled != b.enabled ||
      a.extras != b.extras || a.codes.size() != b.codes.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.codes.size(); ++i) {
    if (!(EffectOf(a.codes[i]) == EffectOf(b.codes[i]))) return false;
  }
  return true;
}

void ExpectSameCheats(const std::vector<Cheat>& actual,
                      const std::vector<Cheat>& expected) {
  // A failed ASSERT leaves this helper and not the test that called it. It has to come first,
  // since the loop indexes expected by the size of actual.
  ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // EXPECT lets the loop go on, so one run shows each cheat that differs, with its position.
    EXPECT_TRUE(SameCheat(actual[i], expected[i]))
        << "cheat " << i << ": " << ::testing::PrintToString(actual[i])
        << " is not " << ::testing::PrintToString(expected[i]);
  }
}

// What `format` keeps of a cheat, by the formats' grammars; nothing where it
// cannot write the cheat at all.
std::optional<Cheat> HeldCheat(CheatFormat format, Cheat cheat) {
  // The cheat is taken by value, so these steps trim a copy and the caller can still compare the
  // result with the original.
  if (format != CheatFormat::kRetroArch) cheat.extras.clear();
  // A plain list has no mark for the off state, so a cheat that was off comes back on.
  if (format == CheatFormat::kList) cheat.enabled = true;
  // These two formats write codes as addresses and values, which Rocky codes and templates do not
  // have here. Those codes are dropped one by one and the cheat keeps the rest.
  if (format == CheatFormat::kFceux || format == CheatFormat::kBizHawk) {
    std::erase_if(cheat.codes, [](const Code& code) {
      return code.kind == CodeKind::kRocky || code.kind == CodeKind::kTemplate;
    });
  }
  // This has to follow the removal above: a cheat holding just 12345678 and T?LOLZ has nothing
  // left for FCEUX and is dropped whole. A cheat that came without codes ends here too.
  if (cheat.codes.empty()) return std::nullopt;
  return cheat;
}

// The order of the cheats is kept, but a dropped one leaves no gap, so positions in the result can
// be lower than in the input.
std::vector<Cheat> Held(CheatFormat format, const std::vector<Cheat>& cheats) {
  std::vector<Cheat> held;
  for (const Cheat& cheat : cheats) {
    if (auto kept = HeldCheat(format, cheat)) held.push_back(std::move(*kept));
  }
  return held;
}

// How many of `cheats` `format` cannot hold whole.
std::size_t UnheldCount(CheatFormat format, const std::vector<Cheat>& cheats) {
  std::size_t count = 0;
  for (const Cheat& cheat : cheats) {
    const std::optional<Cheat> kept = HeldCheat(format, cheat);
    // Adds one for a cheat that is dropped or changed, however many things it loses, to match the
    // single problem a writer reports for it. The test of kept comes first so that an empty
    // optional is not dereferenced.
    count += !kept || !SameCheat(*kept, cheat);
  }
  return count;
}

// The two results of one call of WriteCheats: the file's text and the problems for what the format
// could not hold.
struct Written {
  std::string text;
  std::vector<Problem> unheld;
};

// Writing goes on past what cannot be held, so callers get the text as well as the report and must
// look at unheld themselves.
Written Write(CheatFormat format, const std::vector<Cheat>& cheats) {
  converter::StringSink sink;
  Written written;
  converter::WriteCheats(format, cheats, sink, written.unheld);
  // The text is moved out of the sink, so this must come after WriteCheats has finished.
  written.text = std::move(sink.text);
  return written;
}

// The format's enum value is the index, so Fixtures() must list the fixtures in the order of the
// enum; the test of CheatFormats() below checks that. The static vector is built on the first call
// and lives on, which keeps the returned reference valid.
const Fixture& FixtureOf(CheatFormat format) {
  static const std::vector<Fixture> fixtures = converter::testing::Fixtures();
  return fixtures[static_cast<std::size_t>(format)];
}

// Makes a test name suffix from a format's name. The arithmetic expects a lower-case ASCII letter
// in front, as in 'f' - 'a' + 'A' = 'F'; another character there would give a name GoogleTest may
// refuse.
std::string Name(CheatFormat format) {
  std::string name(converter::InfoOf(format).name);
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// ---------------------------------------------------------------------------
// Each format's fixture

class EachFormat : public ::testing::TestWithParam<CheatFormat> {};

// The fixtures are different files for the same cheats, so one list serves as the expectation, cut
// down by Held to what the format can express.
TEST_P(EachFormat, ItsFixtureHoldsTheCommonCheats) {
  const CheatFile file =
      converter::ReadCheats(GetParam(), FixtureOf(GetParam()).text);
  EXPECT_EQ(file.problems, std::vector<Problem>{});
  ExpectSameCheats(file.cheats,
                   Held(GetParam(), converter::testing::CommonCheats()));
}

// Recognition has the text alone to go by, with no file name, and must give the same answer when a
// UTF-8 byte order mark stands in front.
TEST_P(EachFormat, IsRecognisedFromItsContent) {
  const std::string& text = FixtureOf(GetParam()).text;
  EXPECT_EQ(converter::RecogniseCheatFormat(text), GetParam());
  EXPECT_EQ(converter::RecogniseCheatFormat("\xEF\xBB\xBF" + text), GetParam());
}

TEST_P(EachFormat, TakesAByteOrderMarkAndCrLfLineEnds) {
  std::string text = "\xEF\xBB\xBF";
  for (const char c : FixtureOf(GetParam()).text) {
    // The carriage return goes in before the line feed is copied, so each line of the fixture ends
    // in CR LF.
    if (c == '\n') text += '\r';
    text += c;
  }
  const CheatFile file = converter::ReadCheats(GetParam(), text);
  EXPECT_EQ(file.problems, std::vector<Problem>{});
  ExpectSameCheats(file.cheats,
                   Held(GetParam(), converter::testing::CommonCheats()));
}

// What a format's own reader gave must fit its writer with nothing to report. The writer's output
// must then read back without problems and still be recognised as that format.
TEST_P(EachFormat, WritesItsOwnCheatsBackUnchanged) {
  const CheatFile file =
      converter::ReadCheats(GetParam(), FixtureOf(GetParam()).text);
  const Written written = Write(GetParam(), file.cheats);
  EXPECT_EQ(written.unheld, std::vector<Problem>{});
  const CheatFile again = converter::ReadCheats(GetParam(), written.text);
  EXPECT_EQ(again.problems, std::vector<Problem>{});
  ExpectSameCheats(again.cheats, file.cheats);
  EXPECT_EQ(converter::RecogniseCheatFormat(written.text), GetParam());
}

// Descriptions are bytes: Latin-1, UTF-8 and signs that formats quote come
// back as they were (where a format cannot hold them, it says so).
TEST_P(EachFormat, KeepsTheBytesOfDescriptions) {
  // The first text is not valid UTF-8, the second mixes UTF-8 with signs that XML and escapes
  // treat specially, and the third has the double quotes that RetroArch cannot hold.
  for (const std::string& description :
       {std::string("Caf\xE9 \xFF"), std::string("\xE2\x98\x85 & <b> 'x' \\"),
        std::string("100% {\"json\"}")}) {
    // The code is borrowed by reading a one-line plain list. It is copied into the cheat before
    // the temporary file that holds it goes away at the end of this statement.
    const Cheat cheat{description,
                      true,
                      {*converter::ReadCheats(CheatFormat::kList, "SXIOPO")
                            .cheats[0]
                            .codes.begin()},
                      {}};
    const Written written = Write(GetParam(), {cheat});
    const CheatFile again = converter::ReadCheats(GetParam(), written.text);
    // One cheat must come back even when its description could not be held. ASSERT stops the test
    // before cheats[0] is used on an empty list.
    ASSERT_EQ(again.cheats.size(), 1u) << written.text;
    const bool quote = description.find('"') != std::string::npos;
    // Just the third description has a double quote. RetroArch must report it once, and what is
    // read back for it is not compared.
    if (quote && GetParam() == CheatFormat::kRetroArch) {
      EXPECT_EQ(written.unheld.size(), 1u);
      continue;
    }
    // This holds even where the writer also reports the text: Nestopia XML and Mesen2 JSON report
    // a description that is not UTF-8, yet its bytes must still come back. That report is
    // therefore not checked here.
    EXPECT_EQ(again.cheats[0].description, description) << written.text;
  }
}

// The formats are listed by hand, here and twice for EveryPair, so a new format has to be added in
// all three places to be covered.
INSTANTIATE_TEST_SUITE_P(
    Formats, EachFormat,
    ::testing::Values(CheatFormat::kRetroArch, CheatFormat::kFceux,
                      CheatFormat::kNestopia, CheatFormat::kBizHawk,
                      CheatFormat::kMesen2, CheatFormat::kList),
    [](const auto& info) { return Name(info.param); });

TEST(CheatFormats, TheListNamesEveryFormatOnceInTheOrderOfTheEnum) {
  const auto formats = converter::CheatFormats();
  ASSERT_EQ(formats.size(), converter::testing::Fixtures().size());
  // Index, enum value and fixture must agree at each position, which is what FixtureOf relies on
  // when it uses the enum as an index.
  for (std::size_t i = 0; i < formats.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(formats[i].format), i);
    EXPECT_EQ(converter::ParseCheatFormat(formats[i].name), formats[i].format);
    EXPECT_EQ(converter::testing::Fixtures()[i].format, formats[i].format);
  }
  // Names are matched with their case: the capitalised spelling is not taken as a format name.
  EXPECT_EQ(converter::ParseCheatFormat("RetroArch"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Every pair of formats

using Pair = std::tuple<CheatFormat, CheatFormat>;

class EveryPair : public ::testing::TestWithParam<Pair> {};

// The cheats read from one format's fixture, written in another and read
// back, are the cheats that both can hold; each one the target cannot hold
// whole is reported once; writing what was read back gives the same file.
TEST_P(EveryPair, WrittenAndReadBackGivesTheSameCheats) {
  const auto [from, to] = GetParam();
  // The source is read from the fixture, so it has already lost what the first format cannot hold.
  // Expectations for the target are worked out from this list and not from the common cheats.
  const std::vector<Cheat> source =
      converter::ReadCheats(from, FixtureOf(from).text).cheats;
  const Written written = Write(to, source);
  // Counts cheats and not losses: a cheat that loses both a code and its off state still adds one
  // problem.
  EXPECT_EQ(written.unheld.size(), UnheldCount(to, source))
      << ::testing::PrintToString(written.unheld);
  const CheatFile back = converter::ReadCheats(to, written.text);
  EXPECT_EQ(back.problems, std::vector<Problem>{}) << written.text;
  ExpectSameCheats(back.cheats, Held(to, source));
  // Codes may come back as another kind than they left, for example a Game Genie code as a ROM
  // code, but writing them again must give the same bytes.
  EXPECT_EQ(Write(to, back.cheats).text, written.text);
}

// Combine yields 6 x 6 = 36 pairs, a format with itself included. The suffix joins the two names
// with "To", which keeps each one distinct.
INSTANTIATE_TEST_SUITE_P(
    Formats, EveryPair,
    ::testing::Combine(
        ::testing::Values(CheatFormat::kRetroArch, CheatFormat::kFceux,
                          CheatFormat::kNestopia, CheatFormat::kBizHawk,
                          CheatFormat::kMesen2, CheatFormat::kList),
        ::testing::Values(CheatFormat::kRetroArch, CheatFormat::kFceux,
                          CheatFormat::kNestopia, CheatFormat::kBizHawk,
                          CheatFormat::kMesen2, CheatFormat::kList)),
    [](const auto& info) {
      return Name(std::get<0>(info.param)) + "To" +
             Name(std::get<1>(info.param));
    });

// ---------------------------------------------------------------------------
// What readers refuse

struct Refused {
  // Serves as the test's suffix and in failure output, so it must be unique in the suite and made
  // of letters and digits.
  const char* name;
  CheatFormat format;
  std::string text;
  std::vector<Problem> problems;
  // A cheat counts even when none of its codes could be read: Mesen2OtherConsolesAndBadCodes
  // expects 3, although both codes of its cheat B are refused.
  std::size_t cheats;  // how many cheats are still read
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class ReadersReport : public ::testing::TestWithParam<Refused> {};

TEST_P(ReadersReport, WhatTheyDoNotTake) {
  const CheatFile file =
      converter::ReadCheats(GetParam().format, GetParam().text);
  // The problems are compared in order and word for word, so a changed message in a reader needs
  // the same change in the rows below.
  EXPECT_EQ(file.problems, GetParam().problems);
  EXPECT_EQ(file.cheats.size(), GetParam().cheats);
}

// Follows the code's own text in the expected message. The FCEUX line S0025:63 asks for a read
// substitution, but 0025 lies below 8000, so the reader keeps the cheat as a RAM write and says
// so.
const std::string kRamMessage =
    ": a read substitution below 8000 is read as the RAM write a RAM code "
    "makes";

INSTANTIATE_TEST_SUITE_P(
    Problems, ReadersReport,
    ::testing::Values(
        Refused{"RetroArchBadCodeAndCheatBeyondTheCount",
                CheatFormat::kRetroArch,
                "cheats = 1\ncheat0_desc = \"A\"\ncheat0_code = "
                "\"SXIQPO+GOSSIP\"\ncheat0_enable = true\ncheat1_desc = "
                "\"B\"\n",
                {{3, "A",
                  "SXIQPO: 'Q' (letter 4) is not a code letter "
                  "(APZLGITYEOXUKSVN)"},
                 {5, "B",
                  "cheat 1 is beyond cheats = 1, and RetroArch ignores it"}},
                1},
        Refused{"RetroArchWithoutCount",
                CheatFormat::kRetroArch,
                "cheat0_code = \"SXIOPO\"\n",
                {{0, "",
                  "there is no line cheats = N, without which RetroArch "
                  "reads no cheat"}},
                1},
        Refused{"RetroArchUnknownKeyAndLine",
                CheatFormat::kRetroArch,
                "cheats = 0\nlives = 3\njust words\ncheat0_enable = maybe\n",
                {{2, "", "the key lives is not one of a RetroArch cheat file"},
                 {3, "", "not a line of a RetroArch cheat file (key = value)"},
                 {4, "", "the state \"maybe\" is neither true nor false"},
                 {4, "",
                  "cheat 0 is beyond cheats = 0, and RetroArch ignores "
                  "it"}},
                0},
        Refused{"FceuxSubstitutionBelow8000",
                CheatFormat::kFceux,
                "S0025:63:Coins\n",
                {{1, "Coins", "0025:63" + kRamMessage}},
                1},
        Refused{"FceuxRamWriteAtRom",
                CheatFormat::kFceux,
                "91D9:AD:Lives\n",
                {{1, "Lives",
                  "91D9:AD: a RAM write at 8000-FFFF is read as the read "
                  "substitution a ROM code makes"}},
                1},
        Refused{"FceuxNotALine",
                CheatFormat::kFceux,
                "S91D9:AD:Lives\nSC91D9:AD:Short\n",
                {{2, "",
                  "not a line of an FCEUX cheat file "
                  "([S][C][:]AAAA:VV[:CC]:name)"}},
                1},
        Refused{
            "BizHawkDomainSizeAndRam",
            CheatFormat::kBizHawk,
            "0025\t63\tN\tPRG ROM\t1\tA\n"
            "0025\t63\tN\tRAM\t1\tB\tw\th\t0\tNone\n"
            "0900\t63\tN\tRAM\t1\tC\n"
            "0025\t163\tN\tRAM\t1\tD\n"
            "0025\t63\n",
            {{1, "A",
              "the memory domain PRG ROM is not one this program reads "
              "(System Bus, RAM)"},
             {2, "B", "a cheat of size w changes more than one byte"},
             {3, "C", "the address 0900 is outside RAM"},
             {4, "D", "a number does not fit the NES's addresses and bytes"},
             {5, "",
              "not a line of a BizHawk cheat file (address, value, "
              "compare, domain, enabled and name, separated by tabs)"}},
            4},
        Refused{"NestopiaKindsThatDoNotFit",
                CheatFormat::kNestopia,
                "<cheats>\n<cheat><rocky>SXIOPO</rocky><description>A"
                "</description></cheat>\n<cheat><description>B</description>"
                "</cheat>\n<cheat><address>0x10000</address><value>1</value>"
                "</cheat>\n</cheats>\n",
                {{2, "A", "SXIOPO: not a Pro Action Rocky code"},
                 {3, "B", "a <cheat> without <genie>, <rocky> or <address>"},
                 {4, "",
                  "the <address>, <value> and <compare> are not an address "
                  "and bytes"}},
                3},
        Refused{
            "NestopiaBrokenXml",
            CheatFormat::kNestopia,
            "<cheats>\n  <cheat enabled=\"1\">\n    <genie>SXIOPO</genie>\n",
            {{4, "", "the XML is broken here: an unclosed <cheat>"}},
            0},
        Refused{"NestopiaNoCheats",
                CheatFormat::kNestopia,
                "<?xml version=\"1.0\"?>\n<codes/>\n",
                {{2, "", "the file holds no <cheats>"}},
                0},
        Refused{
            "Mesen2OtherConsolesAndBadCodes",
            CheatFormat::kMesen2,
            "{\"Cheats\": [\n"
            "{\"Description\": \"A\", \"Type\": \"SnesGameGenie\", "
            "\"Enabled\": true, \"Codes\": \"DD62-3B1D\"},\n"
            "{\"Description\": \"B\", \"Type\": \"NesCustom\", "
            "\"Enabled\": true, \"Codes\": \"25:63\\n0025:63:1\"},\n"
            "{\"Description\": \"C\", \"Type\": \"NesGameGenie\", "
            "\"Enabled\": true, \"Codes\": \"0025:63\"},\n"
            "3]}",
            {{2, "A",
              "the code type \"SnesGameGenie\" is not one of the NES's "
              "(NesGameGenie, NesProActionRocky, NesCustom)"},
             {3, "B", "25:63: not a NesCustom code (AAAA:VV or AAAA:VV:CC)"},
             {3, "B",
              "0025:63:1: not a NesCustom code (AAAA:VV or AAAA:VV:CC)"},
             {4, "C", "0025:63: not a Game Genie code"},
             {5, "", "an entry of \"Cheats\" that is not an object"}},
            3},
        Refused{"Mesen2BrokenJson",
                CheatFormat::kMesen2,
                "{\"Cheats\": [\n{\"Description\": \"A\",\n\"Codes\": 12,}]}",
                {{3, "",
                  "the JSON is broken here: an object key that is not a "
                  "string"}},
                0},
        Refused{"ListBadCodesKeepTheCheat",
                CheatFormat::kList,
                "SXIQPO GOSSIP # Lives\n0025:63\nSXIQPO # Gone\n",
                {{1, "Lives",
                  "SXIQPO: 'Q' (letter 4) is not a code letter "
                  "(APZLGITYEOXUKSVN)"},
                 {3, "Gone",
                  "SXIQPO: 'Q' (letter 4) is not a code letter "
                  "(APZLGITYEOXUKSVN)"}},
                2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What writers cannot hold

struct NotHeld {
  const char* name;
  CheatFormat format;
  std::vector<Cheat> cheats;
  // One entry per cheat, in the order of the cheats, with several losses joined by commas in one
  // message.
  std::vector<Problem> unheld;
};

void PrintTo(const NotHeld& u, std::ostream* os) { *os << u.name; }

class WritersReport : public ::testing::TestWithParam<NotHeld> {};

// Looks at the report alone. What is written in spite of a loss is covered by the round trips
// above.
TEST_P(WritersReport, WhatTheirFormatCannotHold) {
  EXPECT_EQ(Write(GetParam().format, GetParam().cheats).unheld,
            GetParam().unheld);
}

// Lets the plain list reader decide the kind of code from its spelling, so a row can name any kind
// by its text. A text that yields no code makes at(0) throw, which fails the test instead of
// reading past the end.
Code Letters(const char* text) {
  return converter::ReadCheats(CheatFormat::kList, text)
      .cheats.at(0)
      .codes.at(0);
}

Cheat Simple(std::string description, bool enabled = true) {
  Cheat cheat{std::move(description), enabled, {Letters("SXIOPO")}, {}};
  // A fixed line other than 0 shows that the writer passes the cheat's source line on into its
  // problem. At7 expects the same number.
  cheat.line = 7;
  return cheat;
}

// Takes any list of codes, an empty one included, which is how the row for a cheat without codes
// is made.
Cheat WithCodes(std::string description, std::vector<Code> codes) {
  Cheat cheat{std::move(description), true, std::move(codes), {}};
  cheat.line = 7;
  return cheat;
}

Problem At7(std::string description, std::string message, std::size_t cheat) {
  return {7, std::move(description), std::move(message), cheat};
}

// Limits are tested at their edge where they can be: Nestopia takes 63 bytes without a report and
// 64 with one. In the row of cheats that would join, the second "Lives" repeats the description
// and state of the first and is reported at index 1. The third is off, so it stays apart, and the
// two with empty descriptions are not reported.
INSTANTIATE_TEST_SUITE_P(
    Problems, WritersReport,
    ::testing::Values(
        NotHeld{"FceuxLineBreakAndControlBytes",
                CheatFormat::kFceux,
                {Simple("a\nb\x01")},
                {At7("a\nb\x01",
                     "FCEUX .cht cannot hold the description's line break, "
                     "the description's control characters",
                     0)}},
        NotHeld{"FceuxLongDescription",
                CheatFormat::kFceux,
                {Simple(std::string(3000, 'x'))},
                {At7(std::string(3000, 'x'),
                     "FCEUX .cht cannot hold a description of 3000 bytes on a "
                     "line (it reads 2047 bytes a line)",
                     0)}},
        NotHeld{"FceuxRockyTemplateAndNoCodes",
                CheatFormat::kFceux,
                {WithCodes("A", {Letters("12345678"), Letters("T?LOLZ")}),
                 WithCodes("B", {})},
                {At7("A",
                     "FCEUX .cht cannot hold the Pro Action Rocky code "
                     "12345678, the template T?LOLZ",
                     0),
                 At7("B", "FCEUX .cht cannot hold a cheat without codes", 1)}},
        NotHeld{"FceuxCheatsThatWouldJoin",
                CheatFormat::kFceux,
                {Simple("Lives"), Simple("Lives"), Simple("Lives", false),
                 Simple(""), Simple("")},
                {At7("Lives",
                     "FCEUX .cht cannot hold this cheat apart from the one "
                     "before it (the same description and state): they read "
                     "back as one",
                     1)}},
        NotHeld{
            "BizHawkTab",
            CheatFormat::kBizHawk,
            {Simple("a\tb")},
            {At7("a\tb", "BizHawk .cht cannot hold the description's tab", 0)}},
        NotHeld{"NestopiaLongAndNotUtf8",
                CheatFormat::kNestopia,
                {Simple(std::string(63, 'x')), Simple(std::string(64, 'y')),
                 Simple("Caf\xE9")},
                {At7(std::string(64, 'y'),
                     "Nestopia XML cannot hold a description of 64 bytes (it "
                     "reads 63)",
                     1),
                 At7("Caf\xE9",
                     "Nestopia XML cannot hold a description that is not "
                     "UTF-8",
                     2)}},
        NotHeld{"Mesen2NotUtf8",
                CheatFormat::kMesen2,
                {Simple("\xC3(")},
                {At7("\xC3(",
                     "Mesen2 JSON cannot hold a description that is not UTF-8",
                     0)}},
        NotHeld{"RetroArchQuote",
                CheatFormat::kRetroArch,
                {Simple("say \"hi\"")},
                {At7("say \"hi\"",
                     "RetroArch .cht cannot hold the description's double "
                     "quote",
                     0)}},
        NotHeld{"ListOffStateAndBlanks",
                CheatFormat::kList,
                {Simple(" Lives", false)},
                {At7(" Lives",
                     "a plain list cannot hold the off state, the blanks at "
                     "the ends of the description",
                     0)}},
        NotHeld{"ExtrasOutsideRetroArch",
                CheatFormat::kMesen2,
                {Cheat{"X", true, {Letters("SXIOPO")}, {{"handler", "1"}}, 7}},
                {At7("X", "Mesen2 JSON cannot hold the RetroArch key handler",
                     0)}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Writers' forms of each kind of code

TEST(Writers, GiveEachTargetItsOwnFormOfEachKind) {
  // One code of each address kind: a Game Genie code without a compare, a ROM code with compare 00
  // and a RAM code with compare 10. A compare of 00 must not be taken for none.
  const Cheat cheat = WithCodes(
      "K", {Letters("SXIOPO"), Letters("D1DD?00:14"), Letters("0025?10:63")});
  // D1DD?00:14 turns into the letters GOSSIPAA where a format takes Game Genie codes. FCEUX puts S
  // before a substitution and C where there is a compare, with the value ahead of the compare:
  // SCd1dd:14:00. BizHawk writes N for a missing compare.
  const struct {
    CheatFormat format;
    std::string text;
  } cases[] = {
      {CheatFormat::kRetroArch,
       "cheats = 1\n\ncheat0_desc = \"K\"\ncheat0_code = "
       "\"SXIOPO+GOSSIPAA+0025?10:63\"\ncheat0_enable = true\n\n"},
      {CheatFormat::kFceux, "S91d9:ad:K\nSCd1dd:14:00:K\nC0025:63:10:K\n"},
      {CheatFormat::kBizHawk,
       "91D9\tAD\tN\tSystem Bus\t1\tK\tb\th\t0\tNone\n"
       "D1DD\t14\t00\tSystem Bus\t1\tK\tb\th\t0\tNone\n"
       "0025\t63\t10\tSystem Bus\t1\tK\tb\th\t0\tNone\n"},
      {CheatFormat::kList, "SXIOPO+GOSSIPAA+0025?10:63  # K\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(c.format, {cheat}).text, c.text)
        << converter::InfoOf(c.format).name;
  }
  // Just the parts that depend on the kind of code are looked for, so the rest of the XML may
  // change. The line breaks and indents inside these parts still count.
  const std::string xml = Write(CheatFormat::kNestopia, {cheat}).text;
  EXPECT_NE(xml.find("<genie>SXIOPO</genie>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<address>0xD1DD</address>\n    <value>0x14</value>\n"
                     "    <compare>0x00</compare>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<address>0x0025</address>\n    <value>0x63</value>\n"
                     "    <compare>0x10</compare>"),
            std::string::npos)
      << xml;
  // An entry in this format has a single code type, so the one cheat is written as two: its Game
  // Genie code under NesGameGenie, the other two under NesCustom.
  const std::string json = Write(CheatFormat::kMesen2, {cheat}).text;
  EXPECT_NE(json.find("\"Type\": \"NesGameGenie\",\n      \"Enabled\": "
                      "true,\n      \"Codes\": \"SXIOPO\""),
            std::string::npos)
      << json;
  // The two codes share one string, parted by a line break that appears in the JSON as the two
  // characters \n.
  EXPECT_NE(json.find("\"Type\": \"NesCustom\",\n      \"Enabled\": true,\n"
                      "      \"Codes\": \"D1DD:14:00\\n0025:63:10\""),
            std::string::npos)
      << json;
}

// FCEUX takes an upper-case C before the address as the compare flag, so
// its numbers are written in lower case.
TEST(Writers, FceuxAddressesStartingWithCStayAddresses) {
  // The two addresses take both paths: C0F3 is in ROM and gets an S in front, while 0C00 is in RAM
  // and gets no prefix. In upper case, SC0F3 would read as S, the compare flag C and the address
  // 0F3.
  const Cheat cheat = WithCodes("C", {Letters("C0F3:01"), Letters("0C00:02")});
  const Written written = Write(CheatFormat::kFceux, {cheat});
  EXPECT_EQ(written.text, "Sc0f3:01:C\n0c00:02:C\n");
  ExpectSameCheats(
      converter::ReadCheats(CheatFormat::kFceux, written.text).cheats, {cheat});
}

TEST(Writers, HandTheSinkLargeFilesInPieces) {
  // Counts the calls and joins their bytes, so the test can see both that the output was split and
  // that nothing was lost or doubled at the joins.
  struct Pieces final : converter::ByteSink {
    void Write(std::string_view bytes) override {
      text += bytes;
      ++count;
    }
    std::string text;
    int count = 0;
  };
  // The number just has to be large enough for each format to hand over more than one piece; a
  // larger buffer in the writers may call for more cheats.
  const std::vector<Cheat> cheats(20000, Simple("Infinite lives"));
  for (const converter::CheatFormatInfo& format : converter::CheatFormats()) {
    Pieces pieces;
    // Needed for the call but not checked: FCEUX, for one, reports equal cheats that follow each
    // other.
    std::vector<Problem> unheld;
    converter::WriteCheats(format.format, cheats, pieces, unheld);
    EXPECT_GT(pieces.count, 1) << format.name;
    // Where the pieces are cut is left open; joined, they must equal the text that the StringSink
    // collects.
    EXPECT_EQ(pieces.text, Write(format.format, cheats).text) << format.name;
  }
}

// ---------------------------------------------------------------------------
// The codes of a file, for a ROM patch or a look-up

TEST(AllCodes, GivesEveryCodeOfEveryCheatInOrder) {
  const CheatFile file = converter::ReadCheats(
      CheatFormat::kRetroArch, FixtureOf(CheatFormat::kRetroArch).text);
  std::vector<std::string> texts;
  for (const Code& code : converter::AllCodes(file.cheats)) {
    texts.push_back(converter::CodeText(code));
  }
  // Codes keep the form they were read in: SXIOPO stays letters and is not turned into 91D9:AD.
  // Rocky codes and templates are in the list too, so a caller that needs addresses has to sort
  // them out.
  EXPECT_EQ(texts, (std::vector<std::string>{"SXIOPO", "ZEXPYGLA", "0025:63",
                                             "D1DD:14", "0300?10:05", "GOSSIP",
                                             "T?LOLZ", "12345678"}));
}

// ---------------------------------------------------------------------------
// Problems as quorvel-codes and the web panel report them

TEST(DescribeProblem, SaysWhereAndWhat) {
  using Kind = converter::Origin::Kind;
  const Problem inCheat{4, "Lives \"x\"", "SXIQPO: 'Q' (letter 4) is bad"};
  const Problem ofLine{2, "", "not a line of a RetroArch .cht file"};
  const Problem noLine{0, "Jump", "the off state"};
  const Problem ofFile{0, "", "the file holds no <cheats>"};
  struct Case {
    // Kept as a reference, so the problems above must outlive the cases.
    const Problem& problem;
    std::string_view file;
    Kind kind;
    std::string text;
  };
  // The parts come in the order file, line, description, message, joined by ": ", and an empty one
  // leaves no separator behind. Quotes inside a description are escaped with a backslash. With
  // kArgument the same number is called an argument and not a line.
  const Case cases[] = {
      {inCheat, "game.cht", Kind::kLine,
       "game.cht: line 4: \"Lives \\\"x\\\"\": SXIQPO: 'Q' (letter 4) is bad"},
      {inCheat, "", Kind::kLine,
       "line 4: \"Lives \\\"x\\\"\": SXIQPO: 'Q' (letter 4) is bad"},
      {ofLine, "", Kind::kArgument,
       "argument 2: not a line of a RetroArch .cht file"},
      {noLine, "game.cht", Kind::kLine, "game.cht: \"Jump\": the off state"},
      {noLine, "", Kind::kLine, "\"Jump\": the off state"},
      {ofFile, "game.xml", Kind::kLine, "game.xml: the file holds no <cheats>"},
      {ofFile, "", Kind::kLine, "the file holds no <cheats>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(converter::DescribeProblem(c.problem, c.file, c.kind), c.text);
  }
  // Without the other arguments, the problem is described with no file name and its number as a
  // line.
  EXPECT_EQ(converter::DescribeProblem(ofLine),
            "line 2: not a line of a RetroArch .cht file");
}

}  // namespace
