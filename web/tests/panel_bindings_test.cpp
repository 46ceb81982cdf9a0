// The converter panel's binding: the rows, outputs, cheat files, ROM look-up
// and patches that the page gets for its text, as the converter library gives
// them, and the messages as quorvel-codes writes them.
#include "web/panel_bindings.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "converter/cheats.h"
#include "converter/converter.h"
#include "converter/testing/patch_appliers.h"

namespace {

struct PanelDeleter {
  void operator()(QuorvelPanel* panel) const { quorvel_panel_destroy(panel); }
};
using Panel = std::unique_ptr<QuorvelPanel, PanelDeleter>;

Panel MakePanel() {
  Panel panel(quorvel_panel_create());
  EXPECT_NE(panel, nullptr);
  return panel;
}

void Put(QuorvelPanel* panel, std::string_view bytes) {
  char* input = quorvel_panel_input(panel, bytes.size());
  ASSERT_NE(input, nullptr);
  bytes.copy(input, bytes.size());
}

std::string Output(const QuorvelPanel* panel) {
  return {quorvel_panel_output(panel), quorvel_panel_output_length(panel)};
}

std::string Messages(const QuorvelPanel* panel) {
  return {quorvel_panel_messages(panel), quorvel_panel_messages_length(panel)};
}

std::string Rows(QuorvelPanel* panel, std::string_view text,
                 std::uint32_t firstLine = 1) {
  Put(panel, text);
  EXPECT_EQ(quorvel_panel_convert(panel, text.size(), firstLine), 0);
  return Output(panel);
}

// What the library says of the RAM code 0025:63.
constexpr std::string_view kRamReason =
    "address 0025 is below 8000: a RAM code has no Game Genie form (a Game "
    "Genie code can only change what the CPU reads at 8000-FFFF)";

struct RowCase {
  const char* name;
  std::string text;
  std::string rows;
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

const RowCase kRowCases[] = {
    {"Code", "SXIOPO",
     R"j([{"line":1,"item":"SXIOPO","kind":"code","result":"91D9:AD"}])j"},
    // Other consoles' codes by their shape, as quorvel-codes reads them
    // without --system; a shape that fits two systems is refused.
    {"OtherConsoles", "SCRA-BJX0 068-5FF-E66 C2AC-346F",
     R"j([{"line":1,"item":"SCRA-BJX0","kind":"code","result":"009C76:5478",)j"
     R"j("system":"genesis"},)j"
     R"j({"line":1,"item":"068-5FF-E66","kind":"code",)j"
     R"j("result":"085F?03:06","system":"gb/gg"},)j"
     R"j({"line":1,"item":"C2AC-346F","kind":"refused","reason":)j"
     R"j("its shape fits snes or genesis codes"}])j"},
    // In double quotes too, as quorvel-codes reads it.
    {"QuotedOtherConsoles", "\"SCRA-BJX0\" \"C2AC-346F\"",
     R"j([{"line":1,"item":"\"SCRA-BJX0\"","kind":"code",)j"
     R"j("result":"009C76:5478","system":"genesis"},)j"
     R"j({"line":1,"item":"\"C2AC-346F\"","kind":"refused","reason":)j"
     R"j("its shape fits snes or genesis codes"}])j"},
    {"RawCodes", "9234?78:56 $91d9:ad",
     R"j([{"line":1,"item":"9234?78:56","kind":"raw","result":"TIUPGXAY"},)j"
     R"j({"line":1,"item":"$91d9:ad","kind":"raw","result":"SXIOPO"}])j"},
    {"LinesSeparatorsAndComments", "sxio-po, gossip # lives\n\n+ZEXPYGLA",
     R"j([{"line":1,"item":"sxio-po","kind":"code","result":"91D9:AD"},)j"
     R"j({"line":1,"item":"gossip","kind":"code","result":"D1DD:14",)j"
     R"j("canonical":"GOISIP"},)j"
     R"j({"line":3,"item":"ZEXPYGLA","kind":"code","result":"94A7?03:02"}])j"},
    {"NoItems", " # nothing\n\n", "[]"},
    {"NotACodeLetter", "SXIQPO",
     R"j([{"line":1,"item":"SXIQPO","kind":"refused","reason":)j"
     R"j("'Q' (letter 4) is not a code letter (APZLGITYEOXUKSVN)",)j"
     R"j("mark":[3,4]}])j"},
    {"LetterCountSkipsDashes", "SXI-QPO",
     R"j([{"line":1,"item":"SXI-QPO","kind":"refused","reason":)j"
     R"j("'Q' (letter 4) is not a code letter (APZLGITYEOXUKSVN)",)j"
     R"j("mark":[4,5]}])j"},
    {"NonAsciiLetterIsShownEscaped", "SX\xC3\xA9OPO",
     R"j([{"line":1,"item":"SX\\xC3\\xA9OPO","kind":"refused","reason":)j"
     R"j("'\\xC3' (letter 3) is not a code letter (APZLGITYEOXUKSVN)",)j"
     R"j("mark":[2,6]}])j"},
    {"BadAddressDigit", "12G4:56",
     R"j([{"line":1,"item":"12G4:56","kind":"refused","reason":)j"
     R"j("'G' (address digit 3) is not a hex digit (0-9, A-F)","mark":[2,3]}])j"},
    {"BadAddressDigitAfterPrefix", "0x1G:56",
     R"j([{"line":1,"item":"0x1G:56","kind":"refused","reason":)j"
     R"j("'G' (address digit 2) is not a hex digit (0-9, A-F)","mark":[3,4]}])j"},
    {"BadCompareDigit", "1234?x1:56",
     R"j([{"line":1,"item":"1234?x1:56","kind":"refused","reason":)j"
     R"j("'x' (compare digit 1) is not a hex digit (0-9, A-F)","mark":[5,6]}])j"},
    {"SecondColon", "1234:5:6",
     R"j([{"line":1,"item":"1234:5:6","kind":"refused","reason":)j"
     R"j("':' (value digit 2) is not a hex digit (0-9, A-F)","mark":[6,7]}])j"},
    {"PrefixTwice", "$$12:34",
     R"j([{"line":1,"item":"$$12:34","kind":"refused","reason":)j"
     R"j("'$' (address digit 1) is not a hex digit (0-9, A-F)","mark":[1,2]}])j"},
    {"NoCharacterToMark", "91D9 SXIOP",
     R"j([{"line":1,"item":"91D9","kind":"refused","reason":)j"
     R"j("the value is missing"},)j"
     R"j({"line":1,"item":"SXIOP","kind":"refused","reason":)j"
     R"j("a code has 6 or 8 letters, not 5"}])j"},
    {"TooLong", std::string(45, 'A'),
     R"j([{"line":1,"item":"AAAAAAAAAAAAAAAA...","kind":"refused","reason":)j"
     R"j("the item is too long (45 bytes)"}])j"},
    // A raw code below 8000 is a RAM code: no refusal, but no Game Genie
    // form either, and the library says why.
    {"RamCode", "0025:63 $25?1:63",
     R"j([{"line":1,"item":"0025:63","kind":"ram","reason":)j"
     R"j("address 0025 is below 8000: a RAM code has no Game Genie form )j"
     R"j((a Game Genie code can only change what the CPU reads at )j"
     R"j(8000-FFFF)"},)j"
     R"j({"line":1,"item":"$25?1:63","kind":"ram","reason":)j"
     R"j("address 0025 is below 8000: a RAM code has no Game Genie form )j"
     R"j((a Game Genie code can only change what the CPU reads at )j"
     R"j(8000-FFFF)"}])j"},
    {"CodesThatAreNotRead", "12345678 T?LOLZ",
     R"j([{"line":1,"item":"12345678","kind":"refused","reason":)j"
     R"j("8 hex digits are a Pro Action Rocky or Action Replay code, which )j"
     R"j(this program does not read"},)j"
     R"j({"line":1,"item":"T?LOLZ","kind":"refused","reason":)j"
     R"j("letter 2 is unknown ('?')"}])j"},
    // An item in double quotes is the item; a backslash is no code letter.
    {"QuotesAndBackslashes", "\"SXIOPO\" a\\b",
     R"j([{"line":1,"item":"\"SXIOPO\"","kind":"code","result":"91D9:AD"},)j"
     R"j({"line":1,"item":"a\\\\b","kind":"refused","reason":)j"
     R"j("'\\\\' (letter 2) is not a code letter (APZLGITYEOXUKSVN)",)j"
     R"j("mark":[1,3]}])j"},
};

class PanelRowsTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(PanelRowsTest, GivesOneRowPerItem) {
  const Panel panel = MakePanel();
  EXPECT_EQ(Rows(panel.get(), GetParam().text), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Texts, PanelRowsTest, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return info.param.name; });

TEST(PanelBindingTest, RowsCountLinesFromTheFirstLineGiven) {
  const Panel panel = MakePanel();
  EXPECT_EQ(
      Rows(panel.get(), "\nSXIOPO", 7),
      R"j([{"line":8,"item":"SXIOPO","kind":"code","result":"91D9:AD"}])j");
}

TEST(PanelBindingTest, OnlyTheLengthGivenIsRead) {
  const Panel panel = MakePanel();
  Put(panel.get(), "SXIOPO GOSSIP");
  ASSERT_EQ(quorvel_panel_convert(panel.get(), 6, 1), 0);
  EXPECT_EQ(
      Output(panel.get()),
      R"j([{"line":1,"item":"SXIOPO","kind":"code","result":"91D9:AD"}])j");
}

struct WriteCase {
  const char* format;
  std::string output;
};

TEST(PanelBindingTest, WritesEachFormatAsTheCommandDoes) {
  const Panel panel = MakePanel();
  const std::string text = "sxio-po BAD\n9234?78:56";
  const WriteCase cases[] = {
      {"line", "SXIOPO = 91D9:AD\n9234?78:56 = TIUPGXAY\n"},
      {"code", "SXIOPO\nTIUPGXAY\n"},
      {"raw", "91D9:AD\n9234?78:56\n"},
      {"json",
       R"j({"input":"sxio-po","system":"nes","kind":"genie","code":"SXIOPO","address":"91D9","value":"AD",)j"
       R"j("compare":null,"canonical":true,"line":1})j"
       "\n"
       R"j({"input":"9234?78:56","system":"nes","kind":"genie","code":"TIUPGXAY","address":"9234",)j"
       R"j("value":"56","compare":"78","canonical":true,"line":2})j"
       "\n"},
  };
  for (const WriteCase& c : cases) {
    Put(panel.get(), text);
    EXPECT_EQ(quorvel_panel_write(panel.get(), text.size(), c.format), 1)
        << c.format;
    EXPECT_EQ(Output(panel.get()), c.output) << c.format;
  }
  EXPECT_EQ(quorvel_panel_write(panel.get(), text.size(), "yaml"), -1);
}

// The formats are the library's, in the order of its tables, each with the
// extension of its files; every one listed is one the writers take.
TEST(PanelBindingTest, ListsTheFormatsOfTheLibrary) {
  const std::map<std::string_view, std::string_view> extensions = {
      {"line", "txt"},     {"code", "txt"},      {"raw", "txt"},
      {"json", "jsonl"},   {"retroarch", "cht"}, {"fceux", "cht"},
      {"nestopia", "xml"}, {"bizhawk", "cht"},   {"mesen2", "json"},
      {"list", "txt"},
  };
  const auto escaped = [](std::string_view text) {
    std::string json;
    for (const char c : text) {
      if (c == '"' || c == '\\') json += '\\';
      json += c;
    }
    return json;
  };
  std::string want = "{\"results\":[";
  for (const converter::FormatInfo& format : converter::Formats()) {
    ASSERT_TRUE(extensions.contains(format.name)) << format.name;
    if (want.back() == '}') want += ',';
    want += "{\"name\":\"" + std::string(format.name) + "\",\"summary\":\"" +
            escaped(format.summary) + "\",\"extension\":\"" +
            std::string(extensions.at(format.name)) + "\"}";
  }
  want += "],\"cheats\":[";
  for (const converter::CheatFormatInfo& format : converter::CheatFormats()) {
    ASSERT_TRUE(extensions.contains(format.name)) << format.name;
    if (want.back() == '}') want += ',';
    want += "{\"name\":\"" + std::string(format.name) + "\",\"title\":\"" +
            escaped(format.title) + "\",\"summary\":\"" +
            escaped(format.summary) + "\",\"extension\":\"" +
            std::string(extensions.at(format.name)) + "\"}";
  }
  want += "]}";
  const Panel panel = MakePanel();
  quorvel_panel_formats(panel.get());
  EXPECT_EQ(Output(panel.get()), want);
  EXPECT_NE(want.find(R"j({"name":"line","summary":"ITEM = RESULT)j"),
            std::string::npos);
  EXPECT_NE(want.find(R"j({"name":"fceux","title":"FCEUX .cht")j"),
            std::string::npos);
  for (const converter::FormatInfo& format : converter::Formats()) {
    Put(panel.get(), "");
    EXPECT_EQ(
        quorvel_panel_write(panel.get(), 0, std::string(format.name).c_str()),
        0)
        << format.name;
  }
  for (const converter::CheatFormatInfo& format : converter::CheatFormats()) {
    Put(panel.get(), "");
    EXPECT_EQ(quorvel_panel_write_cheats(panel.get(), 0,
                                         std::string(format.name).c_str()),
              0)
        << format.name;
  }
  EXPECT_EQ(quorvel_panel_write_cheats(panel.get(), 0, "line"), -1);
  EXPECT_EQ(quorvel_panel_write(panel.get(), 0, "fceux"), -1);
}

// An iNES file of an MMC3 cartridge (8 KiB banks at 8000) with `banks`
// 16 KiB banks of PRG ROM, each byte its offset's low byte but 0xAD at 91D9's
// place in the first 8 KiB bank, and `missing` bytes fewer than the header
// announces.
std::string RomFile(int banks, std::size_t missing = 0) {
  std::string file = std::string("NES\x1A", 4);
  file += static_cast<char>(banks);
  file += '\0';    // no CHR ROM
  file += '\x40';  // mapper 4
  file.append(9, '\0');
  const std::size_t size = static_cast<std::size_t>(banks) * 16384 - missing;
  for (std::size_t i = 0; i < size; ++i) file += static_cast<char>(i & 0xFF);
  file[16 + 0x11D9] = static_cast<char>(0xAD);
  return file;
}

int OpenRom(QuorvelPanel* panel, const std::string& bytes,
            const char* name = "game.nes") {
  Put(panel, bytes);
  return quorvel_panel_open_rom(panel, bytes.size(), name);
}

TEST(PanelRomTest, RowsListWhereEachCodeCanApply) {
  const Panel panel = MakePanel();
  ASSERT_EQ(OpenRom(panel.get(), RomFile(1)), 1) << Output(panel.get());
  EXPECT_EQ(
      Rows(panel.get(), "SXIOPO 91D9?D9:AD 91D9?00:AD BAD 0025:63"),
      R"j([{"line":1,"item":"SXIOPO","kind":"code","result":"91D9:AD",)j"
      R"j("rom":["rom mapper 4 MMC3, window 8000-9FFF: any 8 KiB bank","rom 0x0011E9 bank 0 byte AD",)j"
      R"j("rom 0x0031E9 bank 1 byte D9"]},)j"
      R"j({"line":1,"item":"91D9?D9:AD","kind":"raw",)j"
      R"j("result":"SXSOPOOS","rom":["rom mapper 4 MMC3, window 8000-9FFF: any 8 KiB bank",)j"
      R"j("rom 0x0031E9 bank 1 byte D9"]},)j"
      R"j({"line":1,"item":"91D9?00:AD","kind":"raw",)j"
      R"j("result":"SXSOPPAE","rom":["rom mapper 4 MMC3, window 8000-9FFF: any 8 KiB bank",)j"
      R"j("rom: no match"]},)j"
      R"j({"line":1,"item":"BAD","kind":"refused","reason":)j"
      R"j("'B' (letter 1) is not a code letter (APZLGITYEOXUKSVN)",)j"
      R"j("mark":[0,1]},)j"
      // A RAM code has no place in the ROM.
      R"j({"line":1,"item":"0025:63","kind":"ram","reason":")j" +
          std::string(kRamReason) + R"j("}])j");
  Put(panel.get(), "SXIOPO");
  EXPECT_EQ(quorvel_panel_write(panel.get(), 6, "line"), 0);
  EXPECT_EQ(Output(panel.get()),
            "SXIOPO = 91D9:AD\n  rom mapper 4 MMC3, window 8000-9FFF: any 8 "
            "KiB bank\n"
            "  rom 0x0011E9 bank 0 byte AD\n  rom 0x0031E9 bank 1 byte D9\n");
  Put(panel.get(), "SXIOPO");
  EXPECT_EQ(quorvel_panel_write(panel.get(), 6, "raw"), 0);
  EXPECT_EQ(Output(panel.get()), "91D9:AD\n");

  quorvel_panel_close_rom(panel.get());
  EXPECT_EQ(
      Rows(panel.get(), "SXIOPO"),
      R"j([{"line":1,"item":"SXIOPO","kind":"code","result":"91D9:AD"}])j");
}

struct RomRefusal {
  const char* name;
  std::string bytes;
  std::string message;
};

void PrintTo(const RomRefusal& c, std::ostream* out) { *out << c.name; }

class PanelRomRefusalTest : public ::testing::TestWithParam<RomRefusal> {};

TEST_P(PanelRomRefusalTest, NamesTheFileAndKeepsTheRomOpenBefore) {
  const Panel panel = MakePanel();
  ASSERT_EQ(OpenRom(panel.get(), RomFile(1)), 1);
  EXPECT_EQ(OpenRom(panel.get(), GetParam().bytes, "my game.nes"), 0);
  EXPECT_EQ(Output(panel.get()), GetParam().message);
  EXPECT_NE(Rows(panel.get(), "SXIOPO").find("\"rom\":"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PanelRomRefusalTest,
    ::testing::Values(
        RomRefusal{"Empty", "", "my game.nes: not an iNES or NES 2.0 file"},
        RomRefusal{"NotINes", "GIF87a" + std::string(100, '\0'),
                   "my game.nes: not an iNES or NES 2.0 file"},
        RomRefusal{"Short", RomFile(2, 100),
                   "my game.nes: the PRG ROM is shorter than the header says "
                   "(32668 of 32768 bytes)"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Cheat files

struct RecogniseCase {
  const char* name;
  std::string text;
  std::string format;  // as the output names it
  int cheatFile;
};

void PrintTo(const RecogniseCase& c, std::ostream* out) { *out << c.name; }

class PanelRecogniseTest : public ::testing::TestWithParam<RecogniseCase> {};

TEST_P(PanelRecogniseTest, NamesTheFormatTheTextLooksLike) {
  const Panel panel = MakePanel();
  Put(panel.get(), GetParam().text);
  EXPECT_EQ(quorvel_panel_recognise(panel.get(), GetParam().text.size()),
            GetParam().cheatFile);
  EXPECT_EQ(Output(panel.get()), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PanelRecogniseTest,
    ::testing::Values(
        RecogniseCase{"Empty", "",
                      R"j({"name":"list","title":"a plain list"})j", 0},
        RecogniseCase{"Items", "# lives\nSXIOPO 91D9:AD\n",
                      R"j({"name":"list","title":"a plain list"})j", 0},
        RecogniseCase{"RetroArch", "\ncheats = 1\n",
                      R"j({"name":"retroarch","title":"RetroArch .cht"})j", 1},
        RecogniseCase{"Fceux", "S91d9:ad:Lives\n",
                      R"j({"name":"fceux","title":"FCEUX .cht"})j", 1},
        RecogniseCase{"Nestopia", "<cheats>",
                      R"j({"name":"nestopia","title":"Nestopia XML"})j", 1},
        RecogniseCase{"BizHawk", "91D9\tAD\tN\tSystem Bus\t1\tLives\n",
                      R"j({"name":"bizhawk","title":"BizHawk .cht"})j", 1},
        RecogniseCase{"Mesen2", "{\"Cheats\": []}",
                      R"j({"name":"mesen2","title":"Mesen2 JSON"})j", 1}),
    [](const auto& info) { return info.param.name; });

// A RetroArch file written here: two codes in one cheat, a RAM code in a
// cheat that is off, and a cheat with a refused code whose description is
// UTF-8 but for one Latin-1 byte.
const std::string kRetroArch =
    "cheats = 3\n"
    "\n"
    "cheat0_desc = \"Infinite lives\"\n"
    "cheat0_code = \"SXIOPO+GOSSIP\"\n"
    "cheat0_enable = true\n"
    "\n"
    "cheat1_desc = \"Start with 99 coins\"\n"
    "cheat1_code = \"0025:63\"\n"
    "cheat1_enable = false\n"
    "\n"
    "cheat2_desc = \"Caf\xC3\xA9 \xE9\"\n"
    "cheat2_code = \"SXIQPO+91D9?D9:AD\"\n"
    "cheat2_enable = true\n";

TEST(PanelCheatsTest, RowsAreTheCheatsWithTheirCodesAndTheProblems) {
  const Panel panel = MakePanel();
  Put(panel.get(), kRetroArch);
  ASSERT_EQ(quorvel_panel_cheats(panel.get(), kRetroArch.size()), 0);
  EXPECT_EQ(Output(panel.get()),
            R"j({"name":"retroarch","title":"RetroArch .cht"})j"
            "\n"
            R"j({"line":4,"description":"Infinite lives","enabled":true,)j"
            R"j("codes":[{"item":"SXIOPO","kind":"code","result":"91D9:AD"},)j"
            R"j({"item":"GOSSIP","kind":"code","result":"D1DD:14",)j"
            R"j("canonical":"GOISIP"}]})j"
            "\n"
            R"j({"line":8,"description":"Start with 99 coins",)j"
            R"j("enabled":false,"codes":[{"item":"0025:63","kind":"ram",)j"
            R"j("reason":")j" +
                std::string(kRamReason) +
                R"j("}]})j"
                "\n"
                R"j({"line":12,"description":"Café \ufffd","enabled":true,)j"
                R"j("codes":[{"item":"91D9?D9:AD","kind":"raw",)j"
                R"j("result":"SXSOPOOS"}]})j"
                "\n"
                R"j({"line":12,"description":"Café \ufffd",)j"
                R"j("kind":"refused","message":"SXIQPO: 'Q' (letter 4) is )j"
                R"j(not a code letter (APZLGITYEOXUKSVN)","mark":[3,4]})j");
}

TEST(PanelCheatsTest, LinesNotReadAreRowsOfTheirOwn) {
  const Panel panel = MakePanel();
  const std::string text = "S91d9:ad:Lives\nnonsense\n:0025:63:Coins\n";
  Put(panel.get(), text);
  ASSERT_EQ(quorvel_panel_cheats(panel.get(), text.size()), 0);
  EXPECT_EQ(Output(panel.get()),
            R"j({"name":"fceux","title":"FCEUX .cht"})j"
            "\n"
            R"j({"line":1,"description":"Lives","enabled":true,"codes":[)j"
            R"j({"item":"91D9:AD","kind":"raw","result":"SXIOPO"}]})j"
            "\n"
            R"j({"line":2,"kind":"refused","message":"not a line of an )j"
            R"j(FCEUX cheat file ([S][C][:]AAAA:VV[:CC]:name)"})j"
            "\n"
            R"j({"line":3,"description":"Coins","enabled":false,"codes":[)j"
            R"j({"item":"0025:63","kind":"ram","reason":")j" +
                std::string(kRamReason) + R"j("}]})j");
}

TEST(PanelCheatsTest, ResultsOfACheatFileAreThoseOfEachCode) {
  const Panel panel = MakePanel();
  const std::string refusals =
      "line 12: \"Caf\xC3\xA9 \xE9\": SXIQPO: 'Q' (letter 4) is not a code "
      "letter (APZLGITYEOXUKSVN)\n"
      "line 8: \"Start with 99 coins\": 0025:63: " +
      std::string(kRamReason) + "\n";
  Put(panel.get(), kRetroArch);
  EXPECT_EQ(quorvel_panel_write(panel.get(), kRetroArch.size(), "line"), 2);
  EXPECT_EQ(Output(panel.get()),
            "SXIOPO = 91D9:AD\nGOSSIP = D1DD:14\n91D9?D9:AD = SXSOPOOS\n");
  EXPECT_EQ(Messages(panel.get()), refusals);
  Put(panel.get(), kRetroArch);
  EXPECT_EQ(quorvel_panel_write(panel.get(), kRetroArch.size(), "json"), 2);
  EXPECT_EQ(
      Output(panel.get()),
      R"j({"input":"SXIOPO","system":"nes","kind":"genie","code":"SXIOPO","address":"91D9","value":"AD",)j"
      R"j("compare":null,"canonical":true,"line":4})j"
      "\n"
      R"j({"input":"GOSSIP","system":"nes","kind":"genie","code":"GOISIP","address":"D1DD","value":"14",)j"
      R"j("compare":null,"canonical":false,"line":4})j"
      "\n"
      R"j({"input":"91D9?D9:AD","system":"nes","kind":"genie","code":"SXSOPOOS","address":"91D9",)j"
      R"j("value":"AD","compare":"D9","canonical":true,"line":12})j"
      "\n");
  EXPECT_EQ(Messages(panel.get()), refusals);
  // A plain list's refusals are by line.
  const std::string list = "SXIOPO\n0025:63 BAD";
  Put(panel.get(), list);
  EXPECT_EQ(quorvel_panel_write(panel.get(), list.size(), "raw"), 2);
  EXPECT_EQ(Output(panel.get()), "91D9:AD\n");
  EXPECT_EQ(Messages(panel.get()),
            "line 2: 0025:63: " + std::string(kRamReason) +
                "\nline 2: BAD: 'B' (letter 1) is not a code letter "
                "(APZLGITYEOXUKSVN)\n");
}

TEST(PanelCheatsTest, WritesTheCheatsInAnotherFormatAndSaysWhatItCannotHold) {
  const Panel panel = MakePanel();
  Put(panel.get(), kRetroArch);
  EXPECT_EQ(quorvel_panel_write_cheats(panel.get(), kRetroArch.size(), "fceux"),
            1);
  EXPECT_EQ(Output(panel.get()),
            "S91d9:ad:Infinite lives\n"
            "Sd1dd:14:Infinite lives\n"
            ":0025:63:Start with 99 coins\n"
            "SC91d9:ad:d9:Caf\xC3\xA9 \xE9\n");
  EXPECT_EQ(Messages(panel.get()),
            "line 12: \"Caf\xC3\xA9 \xE9\": SXIQPO: 'Q' (letter 4) is not a "
            "code letter (APZLGITYEOXUKSVN)\n");
  Put(panel.get(), kRetroArch);
  EXPECT_EQ(quorvel_panel_write_cheats(panel.get(), kRetroArch.size(), "list"),
            2);
  EXPECT_EQ(Output(panel.get()),
            "SXIOPO+GOSSIP  # Infinite lives\n"
            "0025:63  # Start with 99 coins\n"
            "SXSOPOOS  # Caf\xC3\xA9 \xE9\n");
  EXPECT_EQ(Messages(panel.get()),
            "line 12: \"Caf\xC3\xA9 \xE9\": SXIQPO: 'Q' (letter 4) is not a "
            "code letter (APZLGITYEOXUKSVN)\n"
            "line 8: \"Start with 99 coins\": a plain list cannot hold the "
            "off state\n");
  EXPECT_EQ(quorvel_panel_write_cheats(panel.get(), 0, "yaml"), -1);
}

// Every format the library writes gives a file that reads back, as that
// format, into the same cheats: descriptions, states and the codes' numbers.
TEST(PanelCheatsTest, EveryFormatReadsBackIntoTheSameCheats) {
  const std::string list =
      "SXIOPO+GOSSIP  # Infinite lives\n"
      "0025:63  # Start with 99 coins\n"
      "91D9?D9:AD  # Jump higher\n";
  const auto numbers = [](const converter::CheatFile& file) {
    std::vector<std::string> cheats;
    for (const converter::Cheat& cheat : file.cheats) {
      std::string text = cheat.description + (cheat.enabled ? " on:" : " off:");
      for (const converter::Code& code : cheat.codes) {
        text += ' ' + std::to_string(code.address) + '=' +
                std::to_string(code.value);
        if (code.compare) text += '?' + std::to_string(*code.compare);
      }
      cheats.push_back(text);
    }
    return cheats;
  };
  const auto want =
      numbers(converter::ReadCheats(converter::CheatFormat::kList, list));
  ASSERT_EQ(want.size(), 3u);
  const Panel panel = MakePanel();
  for (const converter::CheatFormatInfo& format : converter::CheatFormats()) {
    Put(panel.get(), list);
    EXPECT_EQ(quorvel_panel_write_cheats(panel.get(), list.size(),
                                         std::string(format.name).c_str()),
              0)
        << format.name << ": " << Messages(panel.get());
    const std::string written = Output(panel.get());
    EXPECT_EQ(converter::RecogniseCheatFormat(written), format.format)
        << format.name;
    const converter::CheatFile back =
        converter::ReadCheats(format.format, written);
    EXPECT_TRUE(back.problems.empty()) << format.name;
    EXPECT_EQ(numbers(back), want) << format.name << ":\n" << written;
  }
}

// ---------------------------------------------------------------------------
// Patches

// An iNES file of `prgUnits` 16 KiB units of PRG ROM, of zeros but `byte` at
// the place of CPU address 91D9 in the first 16 KiB, for mapper `mapper`.
std::string PatchRom(unsigned prgUnits, unsigned mapper, char byte) {
  std::string file = std::string("NES\x1A", 4);
  file += static_cast<char>(prgUnits);
  file += '\0';
  file += static_cast<char>((mapper & 0x0F) << 4);
  file += static_cast<char>(mapper & 0xF0);
  file.append(8, '\0');
  file.append(std::size_t{prgUnits} * 16384, '\0');
  file[16 + 0x11D9] = byte;
  return file;
}

std::string Patched(std::string rom, std::initializer_list<std::size_t> at,
                    char byte) {
  for (const std::size_t offset : at) rom[offset] = byte;
  return rom;
}

int Patch(QuorvelPanel* panel, std::string_view codes, const char* format,
          bool everyBank = false) {
  Put(panel, codes);
  return quorvel_panel_patch(panel, codes.size(), format, everyBank ? 1 : 0,
                             "game.ips");
}

TEST(PanelPatchTest, WritesTheCodesIntoAnIpsOrBpsPatchOrTheRom) {
  // NROM-128: its 16 KiB are mirrored, so 91D9 is one offset, 0x11E9.
  const std::string rom = PatchRom(1, 0, '\x12');
  const std::string want = Patched(rom, {0x11E9}, '\xAD');
  const Panel panel = MakePanel();
  ASSERT_EQ(OpenRom(panel.get(), rom), 1) << Output(panel.get());
  ASSERT_EQ(Patch(panel.get(), "SXIOPO", "ips"), 1) << Messages(panel.get());
  EXPECT_EQ(Output(panel.get()), std::string("PATCH\x00\x11\xE9\x00\x01\xAD"
                                             "EOF",
                                             14));
  EXPECT_EQ(converter::testing::ApplyIps(rom, Output(panel.get())), want);
  EXPECT_EQ(Messages(panel.get()), "");
  ASSERT_EQ(Patch(panel.get(), "SXIOPO", "bps"), 1) << Messages(panel.get());
  EXPECT_TRUE(Output(panel.get()).starts_with("BPS1"));
  EXPECT_EQ(converter::testing::ApplyBps(rom, Output(panel.get())), want);
  ASSERT_EQ(Patch(panel.get(), "SXIOPO", "rom"), 1);
  EXPECT_EQ(Output(panel.get()), want);
  // The codes of a cheat file, compare values checked.
  const std::string cheats =
      "cheats = 1\ncheat0_desc = \"Jump\"\ncheat0_code = \"SXSOPPZO\"\n"
      "cheat0_enable = true\n";
  ASSERT_EQ(Patch(panel.get(), cheats, "rom"), 1) << Messages(panel.get());
  EXPECT_EQ(Output(panel.get()), Patched(rom, {0x11E9}, '\xAD'));
  EXPECT_EQ(Patch(panel.get(), "SXIOPO", "zip"), -1);
}

struct PatchRefusalCase {
  const char* name;
  std::string codes;
  std::string messages;
};

void PrintTo(const PatchRefusalCase& c, std::ostream* out) { *out << c.name; }

class PanelPatchRefusalTest
    : public ::testing::TestWithParam<PatchRefusalCase> {};

TEST_P(PanelPatchRefusalTest, WritesNothingAndSaysWhy) {
  const Panel panel = MakePanel();
  ASSERT_EQ(OpenRom(panel.get(), PatchRom(1, 0, '\x12'), "game.nes"), 1);
  EXPECT_EQ(Patch(panel.get(), GetParam().codes, "ips"), 0);
  EXPECT_EQ(Output(panel.get()), "");
  EXPECT_EQ(Messages(panel.get()), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PanelPatchRefusalTest,
    ::testing::Values(
        PatchRefusalCase{
            "NoCompareMatch", "SXIOPO\nSXSOPOOS",
            "line 2: SXSOPOOS: no bank of game.nes holds the compare value D9 "
            "at 91D9; the code may be for another version of the game\n"
            "game.ips: not written, as 1 code was refused\n"},
        PatchRefusalCase{"Conflict", "SXIOPO 91D9:AE",
                         "line 1: 91D9:AE: writes AE at 0x0011E9, where "
                         "SXIOPO (line 1) writes AD\n"
                         "game.ips: not written, as 1 code was refused\n"},
        PatchRefusalCase{"RamCode", "SXIOPO 0025:63",
                         "line 1: 0025:63: " + std::string(kRamReason) +
                             "\ngame.ips: not written, as an item was "
                             "refused\n"},
        PatchRefusalCase{"RefusedItem", "SXIQPO",
                         "line 1: SXIQPO: 'Q' (letter 4) is not a code "
                         "letter (APZLGITYEOXUKSVN)\n"
                         "game.ips: not written, as an item was refused\n"},
        PatchRefusalCase{
            "CheatFileProblem",
            "cheats = 1\ncheat0_desc = \"Jump\"\ncheat0_code = \"SXIQPO\"\n",
            "line 3: \"Jump\": SXIQPO: 'Q' (letter 4) is not a code letter "
            "(APZLGITYEOXUKSVN)\n"
            "game.ips: not written, as an item was refused\n"}),
    [](const auto& info) { return info.param.name; });

TEST(PanelPatchTest, ASixLetterCodeOfSeveralBanksIsWrittenToEveryOneAsked) {
  // MMC1: 91D9 is in a switched 16 KiB window, so each bank is a candidate.
  const std::string rom = PatchRom(2, 1, '\x12');
  const Panel panel = MakePanel();
  ASSERT_EQ(OpenRom(panel.get(), rom), 1);
  EXPECT_EQ(Patch(panel.get(), "SXIOPO", "rom"), 0);
  EXPECT_EQ(Messages(panel.get()),
            "line 1: SXIOPO: 91D9 can read 2 banks of game.nes, and a "
            "six-letter code changes them all; the eight-letter code of the "
            "byte there picks one:\n"
            "  rom 0x0011E9 bank 0 byte 12: SXSOPPZO\n"
            "  rom 0x0051E9 bank 1 byte 00: SXSOPPAE\n"
            "\"Every bank\" writes every candidate of a six-letter code\n"
            "game.ips: not written, as 1 code was refused\n");
  ASSERT_EQ(Patch(panel.get(), "SXIOPO", "rom", true), 1)
      << Messages(panel.get());
  EXPECT_EQ(Output(panel.get()), Patched(rom, {0x11E9, 0x51E9}, '\xAD'));
}

TEST(PanelPatchTest, NeedsAnOpenRom) {
  const Panel panel = MakePanel();
  EXPECT_EQ(Patch(panel.get(), "SXIOPO", "ips"), -1);
  ASSERT_EQ(OpenRom(panel.get(), PatchRom(1, 0, 0)), 1);
  quorvel_panel_close_rom(panel.get());
  EXPECT_EQ(Patch(panel.get(), "SXIOPO", "ips"), -1);
}

}  // namespace
