// The fixed-point text of DrawLabel's numbers, against the standard
// library's shortest fixed form where it has one.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "lettering/fixed_text.h"

namespace {

std::string Reference(float v) {
  char digits[128];
  const auto result = std::to_chars(digits, digits + sizeof digits,
                                    std::fabs(v), std::chars_format::fixed);
  return std::string(digits, result.ptr);
}

struct Case {
  const char* name;
  float value;
  const char* text;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name << " (" << c.text << ")";
}

class FixedTextTable : public testing::TestWithParam<Case> {};

TEST_P(FixedTextTable, GivesTheShortestDigitsWithoutExponent) {
  EXPECT_EQ(lettering::ShortestFixed(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, FixedTextTable,
    testing::Values(Case{"Zero", 0.0f, "0"}, Case{"MinusZero", -0.0f, "0"},
                    Case{"One", 1.0f, "1"}, Case{"Menu", 150.0f, "150"},
                    Case{"Tens", 320.0f, "320"}, Case{"Negative", -37.0f, "37"},
                    Case{"Half", 0.5f, "0.5"}, Case{"Tenth", 0.1f, "0.1"},
                    Case{"SmallFraction", 0.00125f, "0.00125"},
                    Case{"Mixed", 12.75f, "12.75"},
                    Case{"ThirdShortest", 1.0f / 3.0f, "0.33333334"},
                    Case{"LargeIsExact", 1e20f, "100000002004087734272"},
                    Case{"LargestExactInteger", 16777216.0f, "16777216"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixedText, MatchesTheStandardFormOnAGridOfScreenPositions) {
  for (int i = -4096; i <= 4096; ++i) {
    const float v = static_cast<float>(i) / 8.0f;
    ASSERT_EQ(lettering::ShortestFixed(v), Reference(v)) << v;
  }
}

TEST(FixedText, MatchesTheStandardFormOnRandomFloats) {
  std::mt19937 random(12345);
  int checked = 0;
  while (checked < 200000) {
    const std::uint32_t bits = random();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    ++checked;
    ASSERT_EQ(lettering::ShortestFixed(v), Reference(v)) << bits;
  }
}

}  // namespace
