// Items of other systems and the Pro Action Rocky: how the converter chooses
// the row of the systems table for an item, how it writes such an item in
// each output format, and that the NES items it reads with a choice are
// those it read before.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "codes/systems/systems.h"
#include "converter/converter.h"
#include "converter/tests/refusal_cases.h"

namespace {

using codes::systems::Kind;
using codes::systems::Patch;
using codes::systems::System;
using converter::Format;
using converter::Origin;
using converter::Parsed;
using converter::SystemChoice;

SystemChoice Choose(std::optional<System> system,
                    Kind kind = Kind::kGameGenie) {
  return SystemChoice{.system = system, .kind = kind};
}

const SystemChoice kByShape = Choose(std::nullopt);

// ---------------------------------------------------------------------------
// The row for an item

struct Choice {
  const char* name;
  SystemChoice choice;
  std::string item;
  // The system and kind that the item names, or "refused: REASON".
  std::string expected;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

std::string Outcome(const Parsed& parsed) {
  if (!parsed.item) return "refused: " + parsed.refusal;
  if (parsed.item->row == nullptr) return "no row";
  return std::string(converter::SystemOf(*parsed.item)) + " " +
         std::string(parsed.item->row->kindName);
}

class ChoosesTheRow : public ::testing::TestWithParam<Choice> {};

TEST_P(ChoosesTheRow, ForTheItem) {
  const Choice& c = GetParam();
  EXPECT_EQ(Outcome(converter::ParseItem(c.item, c.item.size(), c.choice)),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChoosesTheRow,
    ::testing::Values(
        // Without a system: NES items stay NES items.
        Choice{"NesCode", kByShape, "SXIOPO", "nes genie"},
        Choice{"NesCodeWithDash", kByShape, "sxio-po", "nes genie"},
        Choice{"NesRaw", kByShape, "91D9:AD", "nes genie"},
        Choice{"NesAndGenesisShape", kByShape, "ZEXP-YGLA", "nes genie"},
        Choice{"NoShapeIsRefusedTheNesWay", kByShape, "QQQQ-QQQQ",
               "refused: QQQQ-QQQQ: 'Q' (letter 1) is not a code letter "
               "(APZLGITYEOXUKSVN)"},
        // Shapes of one other system.
        Choice{"Genesis", kByShape, "SCRA-BJX0", "genesis genie"},
        Choice{"GenesisQuoted", kByShape, "\"scra-bjx0\"", "genesis genie"},
        // 0X starts Genesis codes as well as raw forms.
        Choice{"GenesisStartingWith0X", kByShape, "0XVF-DEWZ", "genesis genie"},
        Choice{"SaidGenesisRawWith0x", Choose(System::kGenesis), "0x9c76:5478",
               "genesis genie"},
        Choice{"GameBoyOrGameGear", kByShape, "068-5FF-E66", "gb/gg genie"},
        Choice{"SixDigitGameBoy", kByShape, "0A1-B9F", "gb/gg genie"},
        Choice{"GameGearPastTheGameBoysRom", kByShape, "068-5F7-E66",
               "gg genie"},
        // Shapes of several.
        Choice{"SnesOrGenesis", kByShape, "C2AC-346F",
               "refused: C2AC-346F: its shape fits snes or genesis codes: say "
               "which with --system"},
        Choice{"QuotedSnesOrGenesis", kByShape, "\"C2AC-346F\"",
               "refused: \"C2AC-346F\": its shape fits snes or genesis codes: "
               "say which with --system"},
        // Without a dash no other system's shape is looked for.
        Choice{"SnesWithoutDash", kByShape, "C2AC346F",
               "refused: C2AC346F: 8 hex digits are a Pro Action Rocky or "
               "Action Replay code: say --kind=rocky to read Pro Action "
               "Rocky codes"},
        // A system said reads every item its way, codes and raw forms.
        Choice{"SaidNes", Choose(System::kNes), "SCRA-BJX0",
               "refused: SCRA-BJX0: 'C' (letter 2) is not a code letter "
               "(APZLGITYEOXUKSVN)"},
        Choice{"SaidSnes", Choose(System::kSnes), "C2AC-346F", "snes genie"},
        Choice{"SaidSnesWithoutDash", Choose(System::kSnes), "c2ac346f",
               "snes genie"},
        Choice{"SaidSnesRaw", Choose(System::kSnes), "$80C7AA:AD",
               "snes genie"},
        Choice{"SaidSnesMissingValue", Choose(System::kSnes), "80C7AA",
               "refused: 80C7AA: SNES Game Genie codes have 8 digits, not 6"},
        Choice{"SaidSnesCompare", Choose(System::kSnes), "80C7AA?12:AD",
               "refused: 80C7AA?12:AD: SNES Game Genie codes have no compare "
               "value"},
        Choice{"SaidGameGear", Choose(System::kGameGear), "068-5FF-E66",
               "gg genie"},
        Choice{"SaidGameBoyPastItsRom", Choose(System::kGameBoy), "068-5F7-E66",
               "refused: 068-5F7-E66: the address 885F is outside 0000-7FFF, "
               "the cartridge ROM that the Game Boy Game Genie patches (digit "
               "6 is 8-F in Game Boy codes)"},
        Choice{"SaidGenesisNesCode", Choose(System::kGenesis), "SXIOPO",
               "refused: SXIOPO: 'I' (character 3) is not a character of "
               "Genesis Game Genie codes (ABCDEFGHJKLMNPRSTVWXYZ0123456789: "
               "no I, O, Q or U)"},
        Choice{"SaidSnesEmpty", Choose(System::kSnes), "\"\"",
               "refused: \"\": the item is empty"},
        Choice{"SaidSnesTooLong", Choose(System::kSnes), std::string(41, 'D'),
               "refused: DDDDDDDDDDDDDDDD...: the item is too long (41 "
               "bytes)"},
        // The Pro Action Rocky, by its kind only.
        Choice{"Rocky", Choose(std::nullopt, Kind::kProActionRocky), "15C90F12",
               "nes rocky"},
        Choice{"RockyOfGameGenieLetters",
               Choose(std::nullopt, Kind::kProActionRocky), "AEAEAEAE",
               "nes rocky"},
        Choice{"RockyRaw", Choose(System::kNes, Kind::kProActionRocky),
               "B606?DE:BD", "nes rocky"},
        Choice{"RockyRawWithoutCompare",
               Choose(std::nullopt, Kind::kProActionRocky), "B606:BD",
               "refused: B606:BD: the compare value is missing: Pro Action "
               "Rocky codes always have one"},
        Choice{"RockyRamCode", Choose(std::nullopt, Kind::kProActionRocky),
               "$25?de:bd",
               "refused: $25?de:bd: address 0025 is below 8000: a RAM code has "
               "no Pro Action Rocky form (a Pro Action Rocky code can only "
               "change what the CPU reads at 8000-FFFF)"},
        Choice{"RockyOfLetters", Choose(std::nullopt, Kind::kProActionRocky),
               "SXIOPO",
               "refused: SXIOPO: 'S' (digit 1) is not a hex digit (0-9, "
               "A-F)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ReadItem reads as ParseItem does, but for the command line's hint: 8 hex
// digits that no kind was said for are refused as codes not read.
struct Reading {
  const char* name;
  SystemChoice choice;
  std::string item;
  std::string read;    // ReadItem's outcome
  std::string parsed;  // ParseItem's, where it is another
};

void PrintTo(const Reading& r, std::ostream* os) { *os << r.name; }

class ReadsWithoutTheKindHint : public ::testing::TestWithParam<Reading> {};

TEST_P(ReadsWithoutTheKindHint, ForTheItem) {
  const Reading& r = GetParam();
  EXPECT_EQ(Outcome(converter::ReadItem(r.item, r.item.size(), r.choice)),
            r.read);
  EXPECT_EQ(Outcome(converter::ParseItem(r.item, r.item.size(), r.choice)),
            r.parsed.empty() ? r.read : r.parsed);
}

constexpr const char* kNotRead =
    "8 hex digits are a Pro Action Rocky or Action Replay code, which this "
    "program does not read";
constexpr const char* kKindHint =
    "8 hex digits are a Pro Action Rocky or Action Replay code: say "
    "--kind=rocky to read Pro Action Rocky codes";

INSTANTIATE_TEST_SUITE_P(
    Table, ReadsWithoutTheKindHint,
    ::testing::Values(
        Reading{"RockyByShape", kByShape, "C2AC346F",
                std::string("refused: C2AC346F: ") + kNotRead,
                std::string("refused: C2AC346F: ") + kKindHint},
        Reading{"RockyAsNes", Choose(System::kNes), "\"15c90f12\"",
                std::string("refused: \"15c90f12\": ") + kNotRead,
                std::string("refused: \"15c90f12\": ") + kKindHint},
        Reading{"RockyOfItsKind", Choose(std::nullopt, Kind::kProActionRocky),
                "15C90F12", "nes rocky", ""},
        Reading{"RockyAsSnes", Choose(System::kSnes), "C2AC346F", "snes genie",
                ""},
        Reading{"AmbiguousShape", kByShape, "C2AC-346F",
                "refused: C2AC-346F: its shape fits snes or genesis codes",
                "refused: C2AC-346F: its shape fits snes or genesis codes: "
                "say which with --system"},
        Reading{"OtherConsole", kByShape, "SCRA-BJX0", "genesis genie", ""},
        Reading{"NesCode", kByShape, "SXIOPO", "nes genie", ""},
        Reading{"RamCode", kByShape, "0025:63",
                "refused: 0025:63: address 0025 is below 8000: a RAM code has "
                "no Game Genie form (a Game Genie code can only change what "
                "the CPU reads at 8000-FFFF)",
                ""},
        Reading{"Template", kByShape, "T?LOLZ",
                "refused: T?LOLZ: letter 2 is unknown ('?')", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The output formats

struct Written {
  const char* name;
  SystemChoice choice;
  Format format;
  std::string item;
  std::string out;
};

void PrintTo(const Written& w, std::ostream* os) { *os << w.name; }

std::string Write(const SystemChoice& choice, Format format,
                  const std::string& item) {
  const Parsed parsed = converter::ParseItem(item, item.size(), choice);
  if (!parsed.item) return "refused: " + parsed.refusal;
  std::string out;
  converter::AppendResult(
      out, format, item, *parsed.item,
      converter::Convert(*parsed.item, converter::NeedsOf(format)),
      {Origin::Kind::kLine, 4});
  return out;
}

class WritesTheItem : public ::testing::TestWithParam<Written> {};

TEST_P(WritesTheItem, InTheFormat) {
  const Written& w = GetParam();
  EXPECT_EQ(Write(w.choice, w.format, w.item), w.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WritesTheItem,
    ::testing::Values(
        Written{"LineOfCode", Choose(System::kSnes), Format::kLine, "c2ac346f",
                "C2AC-346F = 80C7AA:AD\n"},
        Written{"LineOfRaw", Choose(System::kGenesis), Format::kLine,
                "9c76:5478", "009C76:5478 = SCRA-BJX0\n"},
        Written{"LineOfRockyRaw", Choose(std::nullopt, Kind::kProActionRocky),
                Format::kLine, "0xb606?de:bd", "B606?DE:BD = 15C90F12\n"},
        Written{"CodeOfNonCanonical", Choose(System::kGameBoy), Format::kCode,
                "068-5FF-E06", "068-5FF-E66\n"},
        Written{"CodeOfRockyWithItsLastBit",
                Choose(std::nullopt, Kind::kProActionRocky), Format::kCode,
                "15C90F13", "15C90F12\n"},
        Written{"RawOfCode", Choose(System::kGameBoy), Format::kRaw, "0a1b9f",
                "01B9:0A\n"},
        Written{"JsonOfCode", kByShape, Format::kJson, "scra-bjx0",
                R"({"input":"scra-bjx0","system":"genesis","kind":"genie",)"
                R"("code":"SCRA-BJX0","address":"009C76","value":"5478",)"
                R"("compare":null,"canonical":true,"line":4})"
                "\n"},
        Written{"JsonOfGameBoyOrGameGear", kByShape, Format::kJson,
                "068-5FF-E06",
                R"({"input":"068-5FF-E06","system":"gb/gg","kind":"genie",)"
                R"("code":"068-5FF-E66","address":"085F","value":"06",)"
                R"("compare":"03","canonical":false,"line":4})"
                "\n"},
        Written{"JsonOfRockyRaw", Choose(std::nullopt, Kind::kProActionRocky),
                Format::kJson, "B606?DE:BD",
                R"({"input":"B606?DE:BD","system":"nes","kind":"rocky",)"
                R"("code":"15C90F12","address":"B606","value":"BD",)"
                R"("compare":"DE","canonical":true,"line":4})"
                "\n"},
        Written{"JsonOfNesCode", kByShape, Format::kJson, "sxio-po",
                R"({"input":"sxio-po","system":"nes","kind":"genie",)"
                R"("code":"SXIOPO","address":"91D9","value":"AD",)"
                R"("compare":null,"canonical":true,"line":4})"
                "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// NES items read with a choice are the NES items of before

// The same results as ParseItem without a choice gives, in every format but
// JSON, which names the system and kind besides.
TEST(NesItemsWithAChoice, ConvertAsWithout) {
  for (const std::string item : {"SXIOPO", "gossip", "ZEXP-YGLA", "$94a7?3:2",
                                 "0x9234?78:56", "\"sxiopo\"", "FFFF?FF:FF"}) {
    for (const SystemChoice& choice : {kByShape, Choose(System::kNes)}) {
      const Parsed with = converter::ParseItem(item, item.size(), choice);
      const Parsed without = converter::ParseItem(item);
      ASSERT_TRUE(with.item && without.item) << item;
      for (const converter::FormatInfo& format : converter::Formats()) {
        std::string a, b;
        converter::AppendResult(a, format.format, item, *with.item,
                                converter::Convert(*with.item),
                                {Origin::Kind::kLine, 1});
        converter::AppendResult(b, format.format, item, *without.item,
                                converter::Convert(*without.item),
                                {Origin::Kind::kLine, 1});
        if (format.format == Format::kJson) {
          b.insert(b.find(",\"code\""), R"(,"system":"nes","kind":"genie")");
        }
        EXPECT_EQ(a, b) << item << " " << format.name;
      }
    }
  }
}

class NesRefusalsWithAChoice
    : public ::testing::TestWithParam<converter::testing::Refusal> {};

TEST_P(NesRefusalsWithAChoice, AreThoseOfTheCommand) {
  const converter::testing::Refusal& r = GetParam();
  for (const SystemChoice& choice : {kByShape, Choose(System::kNes)}) {
    const Parsed parsed = converter::ParseItem(r.typed, r.typed.size(), choice);
    EXPECT_FALSE(parsed.item.has_value());
    EXPECT_EQ(parsed.refusal, converter::testing::CommandMessage(r));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, NesRefusalsWithAChoice,
    ::testing::ValuesIn(converter::testing::RefusalCases()),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Every row, through the converter: a patch written as a code reads back to
// its raw form, and its raw form to the code.

struct RowCase {
  const char* name;
  SystemChoice choice;
  // A random patch that the row can write.
  Patch (*patch)(std::mt19937& random);
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

Patch Make(std::uint32_t address, std::uint32_t value,
           std::optional<std::uint32_t> compare) {
  Patch patch{.address = address,
              .value = static_cast<std::uint16_t>(value),
              .compare = std::nullopt};
  if (compare) patch.compare = static_cast<std::uint8_t>(*compare);
  return patch;
}

class EachRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(EachRow, ReadsBackWhatItWrites) {
  const RowCase& c = GetParam();
  const codes::systems::Format& row = *codes::systems::FindFormat(
      c.choice.system.value_or(System::kNes), c.choice.kind);
  std::mt19937 random(2112);
  for (int i = 0; i < 5000; ++i) {
    const Patch patch = c.patch(random);
    const std::string code = row.encode(patch).code;
    const std::string raw = row.writeRaw(patch);
    ASSERT_FALSE(code.empty()) << raw;

    const Parsed fromCode = converter::ParseItem(code, code.size(), c.choice);
    ASSERT_TRUE(fromCode.item) << fromCode.refusal;
    const converter::Conversion decoded = converter::Convert(*fromCode.item);
    ASSERT_EQ(converter::RawForm(decoded), raw) << code;
    ASSERT_EQ(decoded.code, code) << code;
    ASSERT_TRUE(decoded.canonical) << code;

    const Parsed fromRaw = converter::ParseItem(raw, raw.size(), c.choice);
    ASSERT_TRUE(fromRaw.item) << fromRaw.refusal;
    const converter::Conversion encoded =
        converter::Convert(*fromRaw.item, converter::Needs::kOtherForm);
    ASSERT_EQ(encoded.code, code) << raw;
    ASSERT_EQ(converter::RawForm(encoded), raw) << raw;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EachRow,
    ::testing::Values(RowCase{"NesProActionRocky",
                              Choose(std::nullopt, Kind::kProActionRocky),
                              [](std::mt19937& r) {
                                return Make(0x8000 | (r() & 0x7FFF), r() & 0xFF,
                                            r() & 0xFF);
                              }},
                      RowCase{"Snes", Choose(System::kSnes),
                              [](std::mt19937& r) {
                                return Make(r() & 0xFFFFFF, r() & 0xFF,
                                            std::nullopt);
                              }},
                      RowCase{"Genesis", Choose(System::kGenesis),
                              [](std::mt19937& r) {
                                return Make(r() & 0xFFFFFF, r() & 0xFFFF,
                                            std::nullopt);
                              }},
                      RowCase{"GameBoy", Choose(System::kGameBoy),
                              [](std::mt19937& r) {
                                const bool compare = (r() & 1) != 0;
                                return Make(r() & 0x7FFF, r() & 0xFF,
                                            compare ? std::optional(r() & 0xFF)
                                                    : std::nullopt);
                              }},
                      RowCase{"GameGear", Choose(System::kGameGear),
                              [](std::mt19937& r) {
                                const bool compare = (r() & 1) != 0;
                                return Make(r() & 0xFFFF, r() & 0xFF,
                                            compare ? std::optional(r() & 0xFF)
                                                    : std::nullopt);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
