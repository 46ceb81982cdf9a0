// Cutting a stream into items: separators, comments, line numbers, pieces
// that split items anywhere, and bytes of every kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/converter.h"
#include "converter/testing/item_cuts.h"

// How a failing test shows an item, beside the type (found by its namespace).
namespace converter::testing {
std::ostream& operator<<(std::ostream& os, const Cut& cut) {
  return os << "{\"" << converter::ShowItem(cut.kept, cut.kept.size()) << "\", "
            << cut.fullLength << ", line " << cut.line << "}";
}
}  // namespace converter::testing

namespace {

using converter::testing::Cut;
using converter::testing::CutInPieces;

std::vector<Cut> CutWhole(std::string_view stream) {
  return CutInPieces(stream, stream.size() + 1);
}

TEST(ItemReader, SplitsAtBlanksCommasAndPlus) {
  EXPECT_EQ(CutWhole("SXIOPO GOSSIP,ZEXPYGLA+91D9:AD\tA\rB\vC\fD"),
            (std::vector<Cut>{{"SXIOPO", 6, 1},
                              {"GOSSIP", 6, 1},
                              {"ZEXPYGLA", 8, 1},
                              {"91D9:AD", 7, 1},
                              {"A", 1, 1},
                              {"B", 1, 1},
                              {"C", 1, 1},
                              {"D", 1, 1}}));
}

TEST(ItemReader, SkipsCommentsAndBlankLinesAndCountsLines) {
  const std::string_view stream =
      "# a list of codes\n"
      "\n"
      "SXIOPO, GOSSIP  # infinite lives\n"
      "   \t \n"
      "ZEXPYGLA#no blank before the comment\n"
      "#\n"
      "1234:56 + 91D9:AD\n";
  EXPECT_EQ(CutWhole(stream), (std::vector<Cut>{{"SXIOPO", 6, 3},
                                                {"GOSSIP", 6, 3},
                                                {"ZEXPYGLA", 8, 5},
                                                {"1234:56", 7, 7},
                                                {"91D9:AD", 7, 7}}));
}

TEST(ItemReader, PassesOnALastItemWithoutNewline) {
  EXPECT_EQ(CutWhole("SXIOPO\nGOSSIP"),
            (std::vector<Cut>{{"SXIOPO", 6, 1}, {"GOSSIP", 6, 2}}));
  EXPECT_EQ(CutWhole("SXIOPO # no newline after the comment"),
            (std::vector<Cut>{{"SXIOPO", 6, 1}}));
}

TEST(ItemReader, GivesTheSameItemsWhateverThePieces) {
  const std::string_view stream =
      "SXIOPO, GOSSIP # comment, with SEPARATORS\n\nZEXPYGLA+1234?78:56\n"
      "# last\nYEUZUGAA";
  const std::vector<Cut> whole = CutWhole(stream);
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    EXPECT_EQ(CutInPieces(stream, piece), whole) << "pieces of " << piece;
  }
}

TEST(ItemReader, CrLfLinesEndLikeLf) {
  EXPECT_EQ(CutWhole("SXIOPO\r\nGOSSIP\r\n"),
            (std::vector<Cut>{{"SXIOPO", 6, 1}, {"GOSSIP", 6, 2}}));
}

TEST(ItemReader, KeepsNulAndHighBytesInsideItems) {
  const std::string stream("SX\0PO \xFF\xFE\n\xC3\xA9", 11);
  EXPECT_EQ(CutWhole(stream),
            (std::vector<Cut>{{std::string("SX\0PO", 5), 5, 1},
                              {"\xFF\xFE", 2, 1},
                              {"\xC3\xA9", 2, 2}}));
}

TEST(ItemReader, KeepsOnlyTheStartOfAHugeItemAndItsLength) {
  const std::string huge(3'000'000, 'A');
  const std::vector<Cut> cuts = CutInPieces(huge + " SXIOPO", 65536);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(cuts[0].kept, std::string(converter::kMaxItemBytes, 'A'));
  EXPECT_EQ(cuts[0].fullLength, 3'000'000u);
  EXPECT_EQ(cuts[1], (Cut{"SXIOPO", 6, 1}));
}

TEST(ItemReader, SkipsAHugeComment) {
  const std::string stream =
      "SXIOPO #" + std::string(2'000'000, 'x') + "\nGOSSIP";
  EXPECT_EQ(CutInPieces(stream, 4096),
            (std::vector<Cut>{{"SXIOPO", 6, 1}, {"GOSSIP", 6, 2}}));
}

TEST(ForEachItemInArgument, CutsOneArgumentLikeALine) {
  std::vector<std::string> items;
  converter::ForEachItemInArgument(
      "SXIOPO,GOSSIP +ZEXPYGLA # the rest is a comment",
      [&](std::string_view kept, std::size_t) { items.emplace_back(kept); });
  EXPECT_EQ(items, (std::vector<std::string>{"SXIOPO", "GOSSIP", "ZEXPYGLA"}));
}

}  // namespace
