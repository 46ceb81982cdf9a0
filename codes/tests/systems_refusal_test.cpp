// What each format refuses and the exact reason it gives: characters
// outside its alphabet (named with their place), wrong lengths, dashes out
// of place, bad raw fields, and patches that a format has no room for.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "codes/systems/systems.h"

namespace {

using codes::systems::FindFormat;
using codes::systems::Format;
using codes::systems::Kind;
using codes::systems::Patch;
using codes::systems::System;

constexpr const char* kGenesisAlphabet =
    "a character of Genesis Game Genie codes "
    "(ABCDEFGHJKLMNPRSTVWXYZ0123456789: no I, O, Q or U)";

struct Refusal {
  const char* name;
  System system;
  Kind kind;
  std::string text;
  std::string reason;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::string CaseName(const ::testing::TestParamInfo<Refusal>& info) {
  return info.param.name;
}

const Format& FormatOf(const Refusal& r) {
  return *FindFormat(r.system, r.kind);
}

class CodeRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CodeRefusal, SaysWhy) {
  const Refusal& r = GetParam();
  const codes::systems::Decoded decoded = FormatOf(r).decode(r.text);
  EXPECT_FALSE(decoded.patch);
  EXPECT_EQ(decoded.refusal, r.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Alphabets, CodeRefusal,
    ::testing::Values(
        // The Genesis alphabet has no I, O, Q or U, in either case.
        Refusal{"GenesisI", System::kGenesis, Kind::kGameGenie, "SCRA-BIX0",
                std::string("'I' (character 6) is not ") + kGenesisAlphabet},
        Refusal{"GenesisO", System::kGenesis, Kind::kGameGenie, "OCRA-BJX0",
                std::string("'O' (character 1) is not ") + kGenesisAlphabet},
        Refusal{"GenesisQ", System::kGenesis, Kind::kGameGenie, "SCRQ-BJX0",
                std::string("'Q' (character 4) is not ") + kGenesisAlphabet},
        Refusal{"GenesisLowerU", System::kGenesis, Kind::kGameGenie,
                "scra-bjxu",
                std::string("'u' (character 8) is not ") + kGenesisAlphabet},
        Refusal{
            "GenesisByte", System::kGenesis, Kind::kGameGenie,
            std::string("SC\x01R-ABJX0"),
            std::string("'\\x01' (character 3) is not ") + kGenesisAlphabet},
        // The SNES alphabet is the sixteen hex digits, in another order.
        Refusal{"SnesG", System::kSnes, Kind::kGameGenie, "C2AC-34GF",
                "'G' (digit 7) is not a hex digit (0-9, A-F)"},
        Refusal{"SnesBackslash", System::kSnes, Kind::kGameGenie, "C2\\C-346F",
                "'\\\\' (digit 3) is not a hex digit (0-9, A-F)"},
        Refusal{"GameBoyZ", System::kGameBoy, Kind::kGameGenie, "0Z1-B9F",
                "'Z' (digit 2) is not a hex digit (0-9, A-F)"},
        Refusal{"GameGearColon", System::kGameGear, Kind::kGameGenie, "01B9:0A",
                "':' (digit 5) is not a hex digit (0-9, A-F)"},
        Refusal{"RockyX", System::kNes, Kind::kProActionRocky, "15C90X12",
                "'X' (digit 6) is not a hex digit (0-9, A-F)"},
        // The NES row says what quorvel-codes says.
        Refusal{"NesQ", System::kNes, Kind::kGameGenie, "SXIQPO",
                "'Q' (letter 4) is not a code letter (APZLGITYEOXUKSVN)"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Lengths, CodeRefusal,
    ::testing::Values(
        Refusal{"SnesSeven", System::kSnes, Kind::kGameGenie, "C2AC-346",
                "SNES Game Genie codes have 8 digits, not 7"},
        Refusal{"SnesNine", System::kSnes, Kind::kGameGenie, "C2AC-346FF",
                "SNES Game Genie codes have 8 digits, not 9"},
        Refusal{"SnesEmpty", System::kSnes, Kind::kGameGenie, "",
                "SNES Game Genie codes have 8 digits, not 0"},
        Refusal{"GenesisSeven", System::kGenesis, Kind::kGameGenie, "SCRA-BJX",
                "Genesis Game Genie codes have 8 characters, not 7"},
        Refusal{"GameBoySeven", System::kGameBoy, Kind::kGameGenie, "068-5FF-E",
                "Game Boy Game Genie codes have 6 or 9 digits, not 7"},
        Refusal{"GameGearTen", System::kGameGear, Kind::kGameGenie,
                "068-5FF-E660",
                "Game Gear Game Genie codes have 6 or 9 digits, not 10"},
        Refusal{"RockySix", System::kNes, Kind::kProActionRocky, "15C90F",
                "Pro Action Rocky codes have 8 digits, not 6"},
        Refusal{"NesSeven", System::kNes, Kind::kGameGenie, "SXIOPOA",
                "a code has 6 or 8 letters, not 7"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Dashes, CodeRefusal,
    ::testing::Values(
        Refusal{"SnesAfterThree", System::kSnes, Kind::kGameGenie, "C2A-C346F",
                "a '-' may only stand between digits 4 and 5"},
        Refusal{"SnesTwice", System::kSnes, Kind::kGameGenie, "C2AC--346F",
                "a '-' may only stand between digits 4 and 5"},
        Refusal{"SnesAtTheEnd", System::kSnes, Kind::kGameGenie, "C2AC346F-",
                "a '-' may only stand between digits 4 and 5"},
        Refusal{"GenesisFirst", System::kGenesis, Kind::kGameGenie, "-SCRABJX0",
                "a '-' may only stand between characters 4 and 5"},
        Refusal{"GameBoyAfterFour", System::kGameBoy, Kind::kGameGenie,
                "068-5-FF",
                "a '-' may only stand between digits 3 and 4 or 6 and 7"},
        Refusal{"GameBoyAfterSix", System::kGameBoy, Kind::kGameGenie,
                "0685FF-",
                "a '-' may only stand between digits 3 and 4 or 6 and 7"},
        Refusal{"RockyAny", System::kNes, Kind::kProActionRocky, "15C9-0F12",
                "Pro Action Rocky codes have no '-'"},
        Refusal{"NesAtTheStart", System::kNes, Kind::kGameGenie, "-SXIOPO",
                "a '-' may only stand between two letters"}),
    CaseName);

// The Game Boy's adapter patches its cartridge ROM, 0000-7FFF: the sixth
// digit, complemented, is the top of the address.  The Game Gear's takes
// the same code.
INSTANTIATE_TEST_SUITE_P(
    Range, CodeRefusal,
    ::testing::Values(Refusal{
        "GameBoyPastRom", System::kGameBoy, Kind::kGameGenie, "068-5F7-E66",
        "the address 885F is outside 0000-7FFF, the cartridge ROM that the "
        "Game Boy Game Genie patches (digit 6 is 8-F in Game Boy codes)"}),
    CaseName);

TEST(GameGear, TakesTheCodeThatTheGameBoyRefuses) {
  const auto decoded = FindFormat(System::kGameGear)->decode("068-5F7-E66");
  ASSERT_TRUE(decoded.patch) << decoded.refusal;
  EXPECT_EQ(FindFormat(System::kGameGear)->writeRaw(*decoded.patch),
            "885F?03:06");
}

class RawRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(RawRefusal, SaysWhy) {
  const Refusal& r = GetParam();
  const codes::systems::RawRead read = FormatOf(r).readRaw(r.text);
  EXPECT_FALSE(read.patch);
  EXPECT_EQ(read.refusal, r.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RawRefusal,
    ::testing::Values(
        Refusal{"SnesSevenAddressDigits", System::kSnes, Kind::kGameGenie,
                "80C7AA0:AD", "the address has 7 digits, at most 6"},
        Refusal{"SnesNoValue", System::kSnes, Kind::kGameGenie, "80C7AA",
                "the value is missing"},
        Refusal{"SnesEmptyAddress", System::kSnes, Kind::kGameGenie, "$:AD",
                "the address is missing"},
        Refusal{"SnesCompare", System::kSnes, Kind::kGameGenie, "80C7AA?12:AD",
                "SNES Game Genie codes have no compare value"},
        Refusal{"GenesisFiveValueDigits", System::kGenesis, Kind::kGameGenie,
                "009C76:54780", "the value has 5 digits, at most 4"},
        Refusal{"GenesisValueDigit", System::kGenesis, Kind::kGameGenie,
                "009C76:54G8",
                "'G' (value digit 3) is not a hex digit (0-9, A-F)"},
        Refusal{"GenesisCompare", System::kGenesis, Kind::kGameGenie,
                "009C76?00:5478",
                "Genesis Game Genie codes have no compare value"},
        Refusal{"RockyNoCompare", System::kNes, Kind::kProActionRocky,
                "B606:BD",
                "the compare value is missing: Pro Action Rocky codes "
                "always have one"},
        Refusal{"RockyCompareDigits", System::kNes, Kind::kProActionRocky,
                "B606?1DE:BD", "the compare value has 3 digits, at most 2"},
        Refusal{"GameBoyFiveAddressDigits", System::kGameBoy, Kind::kGameGenie,
                "085F0:06", "the address has 5 digits, at most 4"},
        Refusal{"GameBoyCompareDigit", System::kGameBoy, Kind::kGameGenie,
                "085F?0Y:06",
                "'Y' (compare digit 2) is not a hex digit (0-9, A-F)"},
        Refusal{"GameBoyPastRom", System::kGameBoy, Kind::kGameGenie, "885F:06",
                "the address 885F is outside 0000-7FFF, the cartridge ROM "
                "that the Game Boy Game Genie patches"},
        Refusal{"NesFiveAddressDigits", System::kNes, Kind::kGameGenie,
                "91D90:AD", "the address has 5 digits, at most 4"}),
    CaseName);

// A raw form's fields alone, as the converter reads a NES raw code: the
// numbers as typed, where the NES row adds the CPU address bit.
TEST(RawFields, AreTheNumbersAsTyped) {
  struct Read {
    const char* text;
    std::size_t addressDigits;
    std::size_t valueDigits;
    Patch patch;
  };
  const Read reads[] = {
      {"0025:63", 4, 2, {.address = 0x25, .value = 0x63, .compare = {}}},
      {"$91d9?3:ad", 4, 2, {.address = 0x91D9, .value = 0xAD, .compare = 3}},
      {"0x7:0", 4, 2, {.address = 7, .value = 0, .compare = {}}},
      {"009C76:5478",
       6,
       4,
       {.address = 0x9C76, .value = 0x5478, .compare = {}}},
  };
  for (const Read& r : reads) {
    const codes::systems::RawRead read =
        codes::systems::ReadRawFields(r.text, r.addressDigits, r.valueDigits);
    ASSERT_TRUE(read.patch) << r.text << ": " << read.refusal;
    EXPECT_EQ(*read.patch, r.patch) << r.text;
  }
}

// The fields are refused as the NES row, whose raw form has the same
// widths, refuses them.
TEST(RawFields, AreRefusedAsTheNesRowRefusesThem) {
  const char* const texts[] = {
      "12G4:56",  "0x1G:56", "1234?x1:56", "1234:5:6", "$$12:34",  "91D9",
      "91D90:AD", "$:AD",    "1234?:56",   "12?123:5", "1234:567", "",
  };
  for (const char* text : texts) {
    const codes::systems::RawRead fields =
        codes::systems::ReadRawFields(text, 4, 2);
    const codes::systems::RawRead nes = FindFormat(System::kNes)->readRaw(text);
    EXPECT_FALSE(fields.patch) << text;
    EXPECT_FALSE(nes.refusal.empty()) << text;
    EXPECT_EQ(fields.refusal, nes.refusal) << text;
  }
}

struct EncodeRefusal {
  const char* name;
  System system;
  Kind kind;
  Patch patch;
  std::string reason;
};

void PrintTo(const EncodeRefusal& r, std::ostream* os) { *os << r.name; }

class PatchRefusal : public ::testing::TestWithParam<EncodeRefusal> {};

TEST_P(PatchRefusal, SaysWhy) {
  const EncodeRefusal& r = GetParam();
  const codes::systems::Encoded encoded =
      FindFormat(r.system, r.kind)->encode(r.patch);
  EXPECT_EQ(encoded.code, "");
  EXPECT_EQ(encoded.refusal, r.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatchRefusal,
    ::testing::Values(
        EncodeRefusal{"SnesCompare",
                      System::kSnes,
                      Kind::kGameGenie,
                      {.address = 0x80C7AA, .value = 0xAD, .compare = 0x12},
                      "SNES Game Genie codes have no compare value"},
        EncodeRefusal{"SnesWideAddress",
                      System::kSnes,
                      Kind::kGameGenie,
                      {.address = 0x1000000, .value = 0, .compare = {}},
                      "the address 1000000 has more than 6 hex digits"},
        EncodeRefusal{"SnesWideValue",
                      System::kSnes,
                      Kind::kGameGenie,
                      {.address = 0, .value = 0x100, .compare = {}},
                      "the value 100 has more than 2 hex digits"},
        EncodeRefusal{"GenesisCompare",
                      System::kGenesis,
                      Kind::kGameGenie,
                      {.address = 0x9C76, .value = 0x5478, .compare = 0},
                      "Genesis Game Genie codes have no compare value"},
        EncodeRefusal{"RockyNoCompare",
                      System::kNes,
                      Kind::kProActionRocky,
                      {.address = 0xB606, .value = 0xBD, .compare = {}},
                      "the compare value is missing: Pro Action Rocky codes "
                      "always have one"},
        EncodeRefusal{"GameBoyPastRom",
                      System::kGameBoy,
                      Kind::kGameGenie,
                      {.address = 0x8000, .value = 0, .compare = {}},
                      "the address 8000 is outside 0000-7FFF, the cartridge "
                      "ROM that the Game Boy Game Genie patches"},
        EncodeRefusal{"GameGearWideAddress",
                      System::kGameGear,
                      Kind::kGameGenie,
                      {.address = 0x10000, .value = 0, .compare = {}},
                      "the address 10000 has more than 4 hex digits"},
        EncodeRefusal{"NesWideValue",
                      System::kNes,
                      Kind::kGameGenie,
                      {.address = 0x91D9, .value = 0x1AD, .compare = {}},
                      "the value 1AD has more than 2 hex digits"}),
    [](const ::testing::TestParamInfo<EncodeRefusal>& info) {
      return std::string(info.param.name);
    });

}  // namespace
