// What the end-to-end tests share: the menu as the program should draw it,
// a comparison of the window with an expected screen, and a test fixture that
// runs quorvel on its own virtual display in its own working folder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "platform/platform.h"

namespace e2e {

// The default palette's colours that the menu uses, as the window shows them.
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kBlue{0, 0, 170};         // colour 1 = (0, 0, 42)
inline constexpr Rgb kLightBlue{85, 85, 255};  // colour 9 = (21, 21, 63)
inline constexpr Rgb kWhite{255, 255, 255};    // colour 15 = (63, 63, 63)
// The colour of index 0, 1, 9 or 15 (any other index throws).
Rgb MenuColour(std::uint8_t index);

using Screen = std::array<std::uint8_t, platform::kPixelCount>;

// The menu screen, drawn with the headless host from the menu's layout.
Screen ExpectedMenu();

// How the window differs from the expected screen over rows y0..y1: "" when
// it shows it exactly, else the count and the first few differences.
std::string Differences(const Image& window, const Screen& expected, int y0 = 0,
                        int y1 = platform::kHeight - 1);

// The colours the window shows for a palette of 6-bit components, each
// through platform::ShownComponent (whose values its own test pins).
using ShownColours = std::array<Rgb, 256>;
ShownColours ShownPalette(std::span<const std::uint8_t, 768> palette);

// The same for a screen in the palette's colours.
std::string Differences(const Image& window, const Screen& expected,
                        const ShownColours& colours, int y0 = 0,
                        int y1 = platform::kHeight - 1);

// The screen and palette that showing the picture leaves, decoded without a
// window; a test failure when the picture is refused.
struct DecodedPicture {
  Screen screen{};
  std::array<std::uint8_t, 768> palette{};
};
DecodedPicture DecodeHeadless(const std::vector<std::uint8_t>& gif);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

// quorvel on a virtual display of its own.  Start it from a test (wrapped in
// ASSERT_NO_FATAL_FAILURE), or from SetUp of a derived fixture.
class QuorvelTest : public ::testing::Test {
 protected:
  QuorvelTest() = default;
  explicit QuorvelTest(SharedMemory sharedMemory)
      : display_(1280, 1024, sharedMemory) {}

  // Puts the splash bytes into the working folder as "vesk.gif" (none when
  // nullopt), starts quorvel there and waits for its window.
  void Start(const std::optional<std::vector<std::uint8_t>>& splash);
  // Starts the given quorvel program in `folder` and waits for its window.
  void StartProgram(const std::string& executable,
                    const std::filesystem::path& folder);
  // Waits until the window shows every pixel of the picture in the
  // picture's own colours.
  void WaitForPicture(const DecodedPicture& picture);
  // Waits until the splash shows `colour` at the screen's centre and gives
  // the window the keyboard.
  void WaitForSplash(Rgb colour);
  // Dismisses the splash with a key and waits for the whole menu.
  void GoToMenu();
  // The program ends with status 0 and nothing on standard error.
  void ExpectExitStatus0();

  VirtualDisplay display_;
  TempDir work_;
  std::unique_ptr<Program> program_;
  std::optional<Window> window_;
};

// A plain stand-in splash: its background (240, 140, 60) loads as the 6-bit
// (60, 35, 15), which the window shows rounded to the nearest 8-bit value.
std::vector<std::uint8_t> StandInSplash();
inline constexpr Rgb kStandInSplashShown{243, 142, 61};

}  // namespace e2e
