// The four conversion commands of the real quorvel in its window: what is
// typed and what comes out, read back from the window's text cells, the way
// back to the menu with the results still on the screen, and E to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fixture.h"
#include "e2e/harness.h"
#include "lettering/lettering.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;
using e2e::Image;
using e2e::Screen;

// The menu with the given text rows printed from row 16 on, as the text layer
// prints them (colour 15 on 0); with a heading, the bars as a screen that
// began with it shows them instead of the menu's.
Screen ExpectedScreen(const std::vector<std::string>& rows,
                      const char* heading = nullptr) {
  e2e::ExpectedMenu();
  if (heading != nullptr) {
    platform::FilledBox(0, 111, 319, 199, 0);
    platform::FilledBox(0, 101, 319, 110, 1);
    lettering::DrawLabel(heading, 8, 108, 15);
    lettering::DrawLabel("QUORVEL - BY ZANTHIK XIII", 8, 8, 9);
  }
  platform::TextCursor(16, 1);
  for (const std::string& row : rows) platform::Print(row, true);
  Screen s;
  std::ranges::copy(platform::Screen(), s.begin());
  return s;
}

// Rows 16 to 21 of the window as text.
std::vector<std::string> TextRows(const Image& image) {
  std::vector<std::string> rows;
  for (int row = 16; row <= 21; ++row)
    rows.push_back(e2e::ReadTextRow(image, row, e2e::kWhite));
  return rows;
}

std::string Quoted(const std::vector<std::string>& rows) {
  std::ostringstream out;
  for (const std::string& row : rows) out << " \"" << row << "\"";
  return out.str();
}

class QuorvelConversions : public e2e::QuorvelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Start(e2e::StandInSplash()));
    ASSERT_NO_FATAL_FAILURE(WaitForSplash(e2e::kStandInSplashShown));
    ASSERT_NO_FATAL_FAILURE(GoToMenu());
  }

  // Waits until the window shows the expected screen with rows 16 to 21
  // reading `rows` (padded with blank rows).
  void WaitForScreen(const Screen& expected, std::vector<std::string> rows,
                     const char* what) {
    rows.resize(6);
    std::string last;
    const bool shown = window_->WaitForImage(
        [&](const Image& image) {
          const std::vector<std::string> read = TextRows(image);
          const std::string differences = e2e::Differences(image, expected);
          last = "rows 16-21 read" + Quoted(read) + "; " + differences;
          return read == rows && differences.empty();
        },
        10s);
    ASSERT_TRUE(shown) << what << ": expected rows 16-21" << Quoted(rows)
                       << ", but " << last
                       << "; stderr: " << program_->Stderr();
  }
};

struct Conversion {
  const char* name;
  const char* command;  // the menu key
  const char* heading;
  const char* typed;              // every field, each ended by Enter
  std::vector<std::string> rows;  // from row 16 on
};

// Every command in turn in one run: each screen clears what the one before
// left, and returns to a menu whose bars are repainted over its results.
TEST_F(QuorvelConversions, EachCommandShowsItsResultsAndReturnsToTheMenu) {
  const std::vector<Conversion> conversions = {
      {"A",
       "A",
       "ENCODE SIX DIGIT CODE",
       "1234\r56\r",
       {"  address: 1234", "  value: 56", "", "  code: TILPGZ"}},
      {"B",
       "b",
       "DECODE SIX DIGIT CODE",
       "tilpgz\r",
       {"  code: tilpgz", "", "  address: 1234", "  value: 56"}},
      {"C",
       "c",
       "ENCODE EIGHT DIGIT CODE",
       "1234\r56\r78\r",
       {"  address: 1234", "  value: 56", "  compare: 78", "",
        "  code: TIUPGXAY"}},
      {"D",
       "d",
       "DECODE EIGHT DIGIT CODE",
       "tiupgxay\r",
       {"  code: tiupgxay", "", "  address: 1234", "  value: 56",
        "  compare: 78"}},
  };
  for (const Conversion& c : conversions) {
    SCOPED_TRACE(std::string("command ") + c.name);
    window_->Type(c.command);
    window_->Type(c.typed);
    ASSERT_NO_FATAL_FAILURE(WaitForScreen(ExpectedScreen(c.rows, c.heading),
                                          c.rows, "the results"));
    EXPECT_TRUE(program_->Running());

    window_->Type(" ");
    ASSERT_NO_FATAL_FAILURE(
        WaitForScreen(ExpectedScreen(c.rows), c.rows, "back at the menu"));
  }

  // E shows the farewell screen, and the key after it ends the program.
  window_->Type("e");
  const Screen farewell = ExpectedScreen({}, "HAVE A FREAKIN STINKY DAY");
  std::string last;
  const bool shown = window_->WaitForImage(
      [&](const Image& image) {
        last = e2e::Differences(image, farewell, 0, 119);
        return last.empty();
      },
      10s);
  ASSERT_TRUE(shown) << "no farewell screen: " << last;
  EXPECT_TRUE(program_->Running()) << "ended before the key";
  window_->Type(" ");
  ASSERT_NO_FATAL_FAILURE(ExpectExitStatus0());
}

}  // namespace
