// The mapper table and the look-ups it gives: which offsets of PRG ROM each
// CPU window of each kind of cartridge can show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/rom/rom.h"
#include "converter/testing/rom_files.h"

namespace {

using converter::testing::MakeRom;
using converter::testing::RomShape;

converter::Cartridge CartridgeOf(
    const RomShape& shape,
    std::initializer_list<converter::testing::Poke> pokes = {}) {
  converter::RomFile read = converter::ReadRomBytes(
      MakeRom(shape, pokes), "game.nes", converter::RomPart::kPrgRom);
  EXPECT_TRUE(read.rom) << read.refusal;
  return converter::MakeCartridge(std::move(*read.rom), "game.nes");
}

// The offsets (counted from the start of PRG ROM) that `address` can read.
std::vector<std::uint64_t> PrgOffsets(const converter::Cartridge& cartridge,
                                      std::uint32_t address) {
  converter::RomLookUp lookUp;
  converter::FindCandidates(cartridge, address, lookUp);
  std::vector<std::uint64_t> offsets;
  for (const converter::RomHit& hit : lookUp.hits) {
    offsets.push_back(hit.offset - cartridge.rom.layout.prgOffset);
  }
  return offsets;
}

// `count` offsets from `first`, `step` apart.
std::vector<std::uint64_t> Every(std::uint64_t first, std::uint64_t step,
                                 std::size_t count) {
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < count; ++i) offsets.push_back(first + i * step);
  return offsets;
}

constexpr std::uint64_t k8K = 0x2000;
constexpr std::uint64_t k16K = 0x4000;
constexpr std::uint64_t k32K = 0x8000;

struct WindowCase {
  const char* name;
  RomShape shape;
  std::uint32_t address;
  std::vector<std::uint64_t> offsets;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class ReadsThroughItsWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ReadsThroughItsWindow, TheOffsetsItCan) {
  EXPECT_EQ(PrgOffsets(CartridgeOf(GetParam().shape), GetParam().address),
            GetParam().offsets);
}

// 128 KiB of PRG ROM (8 units) unless the case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Mappers, ReadsThroughItsWindow,
    ::testing::Values(
        // NROM-128 mirrors its one 16 KiB bank: one offset, not two.
        WindowCase{"Nrom128Mirrored", {.prgUnits = 1}, 0x91D9, {0x11D9}},
        WindowCase{"Nrom128UpperHalfIsTheMirror",
                   {.prgUnits = 1},
                   0xD1D9,
                   {0x11D9}},
        WindowCase{"Nrom256", {.prgUnits = 2}, 0xD1DD, {0x51DD}},
        WindowCase{"CnromHasNoPrgBanks",
                   {.prgUnits = 2, .mapper = 3},
                   0x8000,
                   {0}},
        WindowCase{"Mmc1Switches16KiBAt8000",
                   {.prgUnits = 8, .mapper = 1},
                   0x91D9,
                   Every(0x11D9, k16K, 8)},
        WindowCase{"Mmc1Switches16KiBAtC000",
                   {.prgUnits = 8, .mapper = 1},
                   0xD1D9,
                   Every(0x11D9, k16K, 8)},
        // SEROM/SHROM boards wire MMC1's PRG ROM as one fixed 32 KiB bank;
        // other submappers of MMC1 bank as the mapper does.
        WindowCase{"Mmc1Submapper5IsFixed32KiB",
                   {.prgUnits = 2, .mapper = 1, .nes2 = true, .submapper = 5},
                   0xD1D9,
                   {0x51D9}},
        WindowCase{"Mmc1OtherSubmapperSwitches",
                   {.prgUnits = 2, .mapper = 1, .nes2 = true, .submapper = 1},
                   0xD1D9,
                   Every(0x11D9, k16K, 2)},
        WindowCase{"UxromSwitches8000",
                   {.prgUnits = 8, .mapper = 2},
                   0x91D9,
                   Every(0x11D9, k16K, 8)},
        WindowCase{"UxromFixesC000ToTheLastBank",
                   {.prgUnits = 8, .mapper = 2},
                   0xD1D9,
                   {7 * k16K + 0x11D9}},
        WindowCase{"UxromOf16KiBHasOneBank",
                   {.prgUnits = 1, .mapper = 2},
                   0x91D9,
                   {0x11D9}},
        WindowCase{"Mmc3Switches8000",
                   {.prgUnits = 8, .mapper = 4},
                   0x8123,
                   Every(0x0123, k8K, 16)},
        WindowCase{"Mmc3SwitchesC000",
                   {.prgUnits = 8, .mapper = 4},
                   0xC123,
                   Every(0x0123, k8K, 16)},
        WindowCase{"Mmc3FixesE000ToTheLast8KiB",
                   {.prgUnits = 8, .mapper = 4},
                   0xFFFC,
                   {8 * k16K - 4}},
        WindowCase{"Mmc3Of16KiBFixesE000ToItsSecondHalf",
                   {.prgUnits = 1, .mapper = 4},
                   0xE123,
                   {k8K + 0x0123}},
        WindowCase{"Mmc5SwitchesE000Too",
                   {.prgUnits = 8, .mapper = 5},
                   0xE123,
                   Every(0x0123, k8K, 16)},
        WindowCase{"AxromSwitches32KiB",
                   {.prgUnits = 8, .mapper = 7},
                   0xF123,
                   Every(0x7123, k32K, 4)},
        WindowCase{"Mmc2FixesA000ToTheLast24KiB",
                   {.prgUnits = 8, .mapper = 9},
                   0xA123,
                   {8 * k16K - 3 * k8K + 0x0123}},
        WindowCase{"Mmc2FixesE000ToTheLast8KiB",
                   {.prgUnits = 8, .mapper = 9},
                   0xE123,
                   {8 * k16K - k8K + 0x0123}},
        WindowCase{"Mmc2Switches8000",
                   {.prgUnits = 8, .mapper = 9},
                   0x9123,
                   Every(0x1123, k8K, 16)},
        WindowCase{"Vrc2FixesC000ToTheLast16KiB",
                   {.prgUnits = 8, .mapper = 22},
                   0xC123,
                   {7 * k16K + 0x0123}},
        WindowCase{"Vrc4SwitchesC000",
                   {.prgUnits = 8, .mapper = 21},
                   0xC123,
                   Every(0x0123, k8K, 16)},
        WindowCase{"Vrc6Switches16KiBAt8000",
                   {.prgUnits = 8, .mapper = 24},
                   0x9123,
                   Every(0x1123, k16K, 8)},
        WindowCase{"Vrc6Switches8KiBAtC000",
                   {.prgUnits = 8, .mapper = 26},
                   0xC123,
                   Every(0x0123, k8K, 16)},
        WindowCase{"GxromSwitches32KiB",
                   {.prgUnits = 8, .mapper = 66},
                   0x8000,
                   Every(0, k32K, 4)},
        WindowCase{"Fme7FixesE000",
                   {.prgUnits = 8, .mapper = 69},
                   0xE000,
                   {8 * k16K - k8K}},
        WindowCase{"Mapper180FixesTheFirstBank",
                   {.prgUnits = 8, .mapper = 180},
                   0x8123,
                   {0x0123}},
        WindowCase{"Mapper180SwitchesC000",
                   {.prgUnits = 8, .mapper = 180},
                   0xC123,
                   Every(0x0123, k16K, 8)},
        WindowCase{"Namco108FixesC000",
                   {.prgUnits = 8, .mapper = 206},
                   0xD123,
                   {7 * k16K + 0x1123}},
        WindowCase{"Nes2MapperAbove255",
                   {.prgUnits = 8, .mapper = 0x104, .nes2 = true},
                   0xE123,
                   Every(0x0123, k8K, 16)},
        WindowCase{"Nes2Mmc3",
                   {.prgUnits = 8, .mapper = 4, .nes2 = true},
                   0xE123,
                   {8 * k16K - k8K + 0x0123}},
        // A mapper the table does not know: every 8 KiB bank, fixed or not.
        WindowCase{"UnknownMapperReadsAs8KiBBanks",
                   {.prgUnits = 8, .mapper = 100},
                   0xE123,
                   Every(0x0123, k8K, 16)}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
  const char* name;
  RomShape shape;
  std::uint32_t address;
  std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class NamesItsMapperAndWindow : public ::testing::TestWithParam<LineCase> {};

TEST_P(NamesItsMapperAndWindow, InTheLineFormat) {
  const converter::Cartridge cartridge = CartridgeOf(GetParam().shape);
  converter::RomLookUp lookUp;
  converter::FindCandidates(cartridge, GetParam().address, lookUp);
  ASSERT_NE(lookUp.window, nullptr);
  EXPECT_EQ(lookUp.window->line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NamesItsMapperAndWindow,
    ::testing::Values(
        LineCase{"Switched",
                 {.prgUnits = 8, .mapper = 4},
                 0x8000,
                 "  rom mapper 4 MMC3, window 8000-9FFF: any 8 KiB bank\n"},
        LineCase{"Submapper",
                 {.prgUnits = 2, .mapper = 1, .nes2 = true, .submapper = 5},
                 0x8000,
                 "  rom mapper 1.5 MMC1 SEROM/SHROM, window 8000-FFFF: the "
                 "first 32 KiB bank\n"},
        LineCase{"FixedLast",
                 {.prgUnits = 8, .mapper = 2},
                 0xFFFF,
                 "  rom mapper 2 UxROM, window C000-FFFF: the last 16 KiB "
                 "bank\n"},
        LineCase{"FixedLastOfSeveralBanks",
                 {.prgUnits = 8, .mapper = 9},
                 0xB000,
                 "  rom mapper 9 MMC2, window A000-FFFF: the last 24 KiB, in "
                 "8 KiB banks\n"},
        LineCase{"Mirrored",
                 {.prgUnits = 1},
                 0xC000,
                 "  rom mapper 0 NROM, window 8000-FFFF: the first 32 KiB "
                 "bank; the 16 KiB of PRG ROM are mirrored in it\n"},
        LineCase{"Unknown",
                 {.prgUnits = 8, .mapper = 100},
                 0xA000,
                 "  rom mapper 100 unknown, window A000-BFFF: any 8 KiB bank "
                 "(a mapper the table does not know: read as 8 KiB banks)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapperTable, HoldsEachNumberOnceAndFindsIt) {
  unsigned previous = 0;
  for (const converter::Mapper& mapper : converter::KnownMappers()) {
    if (mapper.number > 0) {
      EXPECT_LT(previous, mapper.number);
    }
    previous = mapper.number;
    const converter::Mapper* found = converter::FindMapper(mapper.number);
    ASSERT_NE(found, nullptr) << mapper.number;
    EXPECT_EQ(found->name, mapper.name);
    std::uint32_t next = 0x8000;
    for (const converter::PrgWindow& window : mapper.Windows()) {
      EXPECT_EQ(window.first, next) << mapper.name;
      next += window.size;
    }
    EXPECT_EQ(next, 0x10000u) << mapper.name;
  }
  EXPECT_EQ(converter::FindMapper(100), nullptr);
  EXPECT_EQ(converter::FindMapper(4095), nullptr);
}

// The bank size is the smallest switched window, 32 KiB where nothing
// switches.
TEST(MapperTable, BankSizeIsTheSmallestSwitchedWindow) {
  const std::vector<std::pair<unsigned, std::uint32_t>> expected = {
      {0, 0x8000}, {1, 0x4000},  {2, 0x4000},  {4, 0x2000},  {5, 0x2000},
      {7, 0x8000}, {24, 0x2000}, {34, 0x8000}, {66, 0x8000}, {180, 0x4000}};
  for (const auto& [number, bankSize] : expected) {
    ASSERT_NE(converter::FindMapper(number), nullptr) << number;
    EXPECT_EQ(converter::FindMapper(number)->bankSize, bankSize) << number;
  }
}

TEST(LookUp, SaysWhichWindowItUsedInJson) {
  const converter::Cartridge cartridge =
      CartridgeOf({.prgUnits = 8, .mapper = 2});
  converter::RomLookUp lookUp;
  converter::FindCandidates(cartridge, 0xC000, lookUp);
  std::string json;
  converter::AppendLookUpJson(json, lookUp);
  EXPECT_EQ(json,
            R"(,"mapper":{"number":2,"name":"UxROM","known":true},)"
            R"("window":{"first":"C000","last":"FFFF","kind":"fixed last",)"
            R"("size":16384,"bank":16384,"mirrored":false},)"
            R"("rom":[{"offset":114704,"bank":7,"byte":"00"}])");
}

TEST(LookUp, NamesASubmappersRowInJson) {
  const converter::Cartridge cartridge =
      CartridgeOf({.prgUnits = 2, .mapper = 1, .nes2 = true, .submapper = 5});
  converter::RomLookUp lookUp;
  converter::FindCandidates(cartridge, 0x8000, lookUp);
  std::string json;
  converter::AppendLookUpJson(json, lookUp);
  EXPECT_EQ(json.substr(0, json.find(",\"window\"")),
            R"(,"mapper":{"number":1,"submapper":5,"name":"MMC1 SEROM/SHROM",)"
            R"("known":true})");
}

// SXIOPO (91D9:AD) on an MMC3 cartridge whose banks hold A5, 00, A5, 07 at
// 11D9: one eight-letter code for each distinct byte, picking its banks.
TEST(LookUp, SixLettersToEight) {
  const converter::Cartridge cartridge = CartridgeOf(
      {.prgUnits = 2, .mapper = 4},
      {{0x11D9, 0xA5}, {0x31D9, 0x00}, {0x51D9, 0xA5}, {0x71D9, 0x07}});
  converter::RomLookUp lookUp;
  converter::LookUp(cartridge,
                    converter::Convert(*converter::ParseItem("SXIOPO").item),
                    converter::LookUpShows::kEightLetterCodes, lookUp);
  ASSERT_EQ(lookUp.picks.size(), 3u);
  std::vector<std::string> raws;
  for (const converter::EightLetterPick& pick : lookUp.picks) {
    raws.push_back(converter::RawForm(pick.code));
    // Each code decodes to the address and value, with its compare.
    const converter::Conversion back =
        converter::Convert(*converter::ParseItem(pick.code.code.view()).item);
    EXPECT_EQ(converter::RawForm(back), raws.back());
  }
  EXPECT_EQ(raws, (std::vector<std::string>{"91D9?00:AD", "91D9?07:AD",
                                            "91D9?A5:AD"}));
  std::string lines;
  converter::AppendLookUpLines(lines, lookUp);
  EXPECT_EQ(lines,
            "  rom mapper 4 MMC3, window 8000-9FFF: any 8 KiB bank\n"
            "  eight " +
                std::string(lookUp.picks[0].code.code.view()) +
                " = 91D9?00:AD: 0x0031E9 bank 1\n"
                "  eight " +
                std::string(lookUp.picks[1].code.code.view()) +
                " = 91D9?07:AD: 0x0071E9 bank 3\n"
                "  eight " +
                std::string(lookUp.picks[2].code.code.view()) +
                " = 91D9?A5:AD: 0x0011E9 bank 0, 0x0051E9 bank 2\n");
  // Each picked code, looked up, finds exactly the banks it was picked for.
  for (const converter::EightLetterPick& pick : lookUp.picks) {
    converter::RomLookUp narrowed;
    converter::LookUp(cartridge, pick.code, converter::LookUpShows::kOffsets,
                      narrowed);
    EXPECT_EQ(narrowed.hits.size(), pick.count);
  }
}

TEST(LookUp, AnEightLetterCodeShowsItsOffsetsWhenAskedToNarrow) {
  const converter::Cartridge cartridge =
      CartridgeOf({.prgUnits = 2, .mapper = 4}, {{0x14A7, 0x03}});
  converter::RomLookUp lookUp;
  converter::LookUp(cartridge,
                    converter::Convert(*converter::ParseItem("ZEXPYGLA").item),
                    converter::LookUpShows::kEightLetterCodes, lookUp);
  EXPECT_EQ(lookUp.shows, converter::LookUpShows::kOffsets);
  EXPECT_EQ(lookUp.hits, (std::vector<converter::RomHit>{{16 + 0x14A7, 0, 3}}));
}

}  // namespace
