// The real quorvel in its window on a virtual X server: the window, the menu
// as the window shows it, keys, the farewell screen, and closing the window.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "e2e/harness.h"
#include "lettering/lettering.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;
using e2e::Image;
using e2e::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0, 0, 170};           // colour 1 = (0, 0, 42)
constexpr Rgb kLightBlue{85, 85, 255};    // colour 9 = (21, 21, 63)
constexpr Rgb kWhite{255, 255, 255};      // colour 15 = (63, 63, 63)
// The stand-in splash's background (240, 140, 60) loads as (60, 35, 15),
// shown rounded to the nearest 8-bit value.
constexpr Rgb kSplashShown{243, 142, 61};

using Screen = std::array<std::uint8_t, platform::kPixelCount>;

// The menu as the program should draw it, made with the headless host.
Screen ExpectedMenu() {
  platform::InstallHeadlessHost();
  platform::SetDisplayMode(platform::kGraphicsMode);
  platform::FilledBox(0, 1, 319, 10, 1);
  lettering::DrawLabel("QUORVEL - BY ZANTHIK", 8, 8, 15);
  platform::FilledBox(0, 101, 319, 110, 1);
  lettering::DrawLabel("WAITING FOR INPUT_", 8, 108, 9);
  lettering::DrawLabel("A - ENCODE SIX DIGIT CODE", 16, 26, 15);
  lettering::DrawLabel("B - DECODE SIX DIGIT CODE", 16, 36, 15);
  lettering::DrawLabel("C - ENCODE EIGHT DIGIT CODE", 16, 46, 15);
  lettering::DrawLabel("D - DECODE EIGHT DIGIT CODE", 16, 56, 15);
  lettering::DrawLabel("E - QUIT", 16, 66, 15);
  Screen s;
  std::ranges::copy(platform::Screen(), s.begin());
  return s;
}

// The farewell screen's bars and menu band (its message row is read as text).
Screen ExpectedFarewellBands() {
  ExpectedMenu();
  platform::FilledBox(0, 111, 319, 199, 0);
  platform::FilledBox(0, 101, 319, 110, 1);
  lettering::DrawLabel("HAVE A FREAKIN STINKY DAY", 8, 108, 15);
  lettering::DrawLabel("QUORVEL - BY ZANTHIK XIII", 8, 8, 9);
  Screen s;
  std::ranges::copy(platform::Screen(), s.begin());
  return s;
}

Rgb Shown(std::uint8_t index) {
  static const std::map<std::uint8_t, Rgb> kColours = {
      {0, kBlack}, {1, kBlue}, {9, kLightBlue}, {15, kWhite}};
  return kColours.at(index);
}

// How the window differs from the screen over rows y0..y1: "" when it shows
// it exactly, else the count and the first few differences.
std::string Differences(const Image& window, const Screen& expected,
                        int y0 = 0, int y1 = platform::kHeight - 1) {
  std::ostringstream out;
  int count = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = 0; x < platform::kWidth; ++x) {
      const Rgb want = Shown(expected[static_cast<std::size_t>(y * 320 + x)]);
      const Rgb got = e2e::ScreenPixel(window, x, y);
      if (got != want && ++count <= 5) {
        out << " (" << x << "," << y << ") shows " << got << " not " << want
            << ";";
      }
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ:" + out.str();
}

class QuorvelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::WriteFile(work_.Path() / "vesk.gif",
                   e2e::PlainSplashGif(240, 140, 60));
    program_ = e2e::LaunchQuorvel(display_, work_.Path());
    window_ = e2e::Window::Find(display_.X(), "QUORVEL", 20s);
    ASSERT_TRUE(window_) << "no window titled QUORVEL; stderr: "
                         << program_->Stderr();
    ASSERT_TRUE(window_->WaitForScreenPixel(160, 100, kSplashShown, 10s))
        << "the splash picture did not show: screen pixel (160, 100) is "
        << window_->SampleScreenPixel(160, 100).value_or(Rgb{1, 2, 3})
        << " (1, 2, 3 when the window cannot be read); stderr: "
        << program_->Stderr();
    window_->Focus();
  }

  // Dismisses the splash and waits for the whole menu.
  void GoToMenu() {
    window_->Type(" ");
    const Screen menu = ExpectedMenu();
    std::string last;
    const bool shown = window_->WaitForImage(
        [&](const Image& image) {
          last = Differences(image, menu);
          return last.empty();
        },
        10s);
    ASSERT_TRUE(shown) << "the menu did not show: " << last;
  }

  void ExpectExitStatus0() {
    const auto status = program_->WaitExit(10s);
    ASSERT_TRUE(status) << "quorvel did not end";
    EXPECT_EQ(*status, e2e::ExitedWith(0)) << program_->Stderr();
    EXPECT_EQ(program_->Stderr(), "");
  }

  e2e::VirtualDisplay display_;
  e2e::TempDir work_;
  std::unique_ptr<e2e::Program> program_;
  std::optional<e2e::Window> window_;
};

TEST_F(QuorvelWindow, OpensA960x720WindowTitledQuorvel) {
  EXPECT_EQ(window_->Title(), "QUORVEL");
  const e2e::Point size = window_->Size();
  EXPECT_EQ(size.x, 960);
  EXPECT_EQ(size.y, 720);
}

TEST_F(QuorvelWindow, ShowsTheMenuInTheDefaultPaletteAfterTheSplash) {
  GoToMenu();
  const auto image = window_->Capture();
  ASSERT_TRUE(image);
  struct Sample {
    int x, y;
    Rgb colour;
  };
  // The bands, one pixel inside each edge, and a white pixel of the "A" of
  // the first menu line.
  const Screen menu = ExpectedMenu();
  int ax = 16;
  while (ax < 40 && menu[26 * 320 + ax] != 15) ++ax;
  ASSERT_LT(ax, 40) << "no ink on row 26 after x 16";
  for (const Sample& s : {Sample{0, 0, kBlack}, Sample{319, 0, kBlack},
                          Sample{0, 1, kBlue}, Sample{319, 10, kBlue},
                          Sample{300, 5, kBlue}, Sample{0, 101, kBlue},
                          Sample{319, 110, kBlue}, Sample{300, 105, kBlue},
                          Sample{0, 111, kBlack}, Sample{160, 150, kBlack},
                          Sample{319, 199, kBlack}, Sample{300, 50, kBlack},
                          Sample{ax, 26, kWhite}}) {
    EXPECT_EQ(e2e::ScreenPixel(*image, s.x, s.y), s.colour)
        << "screen pixel (" << s.x << ", " << s.y << ")";
  }
  // "WAITING FOR INPUT_" is drawn in light blue.
  int lightBlue = 0;
  for (int y = 101; y <= 110; ++y)
    for (int x = 8; x < 200; ++x)
      lightBlue += e2e::ScreenPixel(*image, x, y) == kLightBlue;
  EXPECT_GT(lightBlue, 50);
}

TEST_F(QuorvelWindow, IgnoresOtherKeysThenLowerCaseEQuitsAtTheNextKey) {
  GoToMenu();
  window_->PressKey(XK_F1);
  window_->PressKey(XK_Up);
  window_->PressKey(XK_Escape);
  window_->Type("x1\r");
  window_->Type("e");
  const Screen bands = ExpectedFarewellBands();
  std::string last;
  const bool shown = window_->WaitForImage(
      [&](const Image& image) {
        last = Differences(image, bands, 0, 119) +
               Differences(image, bands, 128, 199);
        return last.empty();
      },
      10s);
  ASSERT_TRUE(shown) << "no farewell screen: " << last;
  const auto image = window_->Capture();
  ASSERT_TRUE(image);
  const std::string message = e2e::ReadTextRow(*image, 16, kWhite);
  EXPECT_TRUE(message == "  bye bye" ||
              message == "  register now and get a free sock" ||
              message == "  you are now dead" || message == "")
      << "row 16 reads \"" << message << "\"";
  EXPECT_TRUE(program_->Running()) << "ended before the key";

  window_->Type("q");
  ExpectExitStatus0();
  EXPECT_FALSE(e2e::Window::Find(display_.X(), "QUORVEL", 200ms));
}

TEST_F(QuorvelWindow, ClosingTheWindowAtTheMenuEndsWithStatus0) {
  GoToMenu();
  window_->SendDeleteWindow();
  ExpectExitStatus0();
}

TEST_F(QuorvelWindow, ClosingTheWindowAtTheSplashEndsWithStatus0) {
  window_->SendDeleteWindow();
  ExpectExitStatus0();
}

TEST_F(QuorvelWindow, AResizedWindowKeeps4To3BetweenBlackBars) {
  GoToMenu();
  struct Case {
    int w, h;
    e2e::Point inBar;  // a window pixel in a black bar
  };
  for (const Case& c : {Case{1000, 1000, {500, 60}}, Case{1200, 600, {50, 300}}}) {
    window_->Resize(c.w, c.h);
    const Screen menu = ExpectedMenu();
    std::string last;
    const bool shown = window_->WaitForImage(
        [&](const Image& image) {
          std::ostringstream seen;
          seen << "window " << image.Width() << "x" << image.Height();
          last = seen.str();
          if (image.Width() != c.w || image.Height() != c.h) return false;
          const Rgb bar1 = image.At(c.inBar.x, c.inBar.y);
          const Rgb bar2 = image.At(c.w - 1 - c.inBar.x, c.h - 1 - c.inBar.y);
          seen << ", bars " << bar1 << " " << bar2 << "; "
               << Differences(image, menu);
          last = seen.str();
          return bar1 == kBlack && bar2 == kBlack &&
                 Differences(image, menu).empty();
        },
        10s);
    EXPECT_TRUE(shown) << c.w << "x" << c.h << ": " << last;
  }
}

TEST(QuorvelWithoutDisplay, SaysWhyOnStandardErrorAndExitsWithStatus1) {
  e2e::TempDir work;
  e2e::WriteFile(work.Path() / "vesk.gif", e2e::PlainSplashGif(240, 140, 60));
  e2e::Program program(e2e::QuorvelPath(), work.Path(),
                       e2e::QuorvelEnvironment(),
                       {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  const auto status = program.WaitExit(20s);
  ASSERT_TRUE(status) << "quorvel did not end";
  EXPECT_EQ(*status, e2e::ExitedWith(1));
  EXPECT_NE(program.Stderr().find("cannot open a window"), std::string::npos)
      << program.Stderr();
}

}  // namespace
