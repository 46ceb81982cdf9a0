// The menu and command loop, the conversion screens and the farewell screen.
#include "shell/shell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "ascii/ascii.h"
#include "codes/codes.h"
#include "lettering/lettering.h"
#include "platform/platform.h"

namespace shell {

namespace {

constexpr int kTitleColour = 1;
constexpr int kLabelColour = 15;
constexpr int kStatusColour = 9;

constexpr const char* kShortTitle = "QUORVEL - BY ZANTHIK";
constexpr const char* kLongTitle = "QUORVEL - BY ZANTHIK XIII";
constexpr const char* kWaiting = "WAITING FOR INPUT_";

// The work area's text starts on this row; only the rows from here to the
// bottom scroll, so the bars and the menu never move.
constexpr int kFirstTextRow = 16;

constexpr const char* kAddress = "  address: ";
constexpr const char* kValue = "  value: ";
constexpr const char* kCompare = "  compare: ";
constexpr const char* kCode = "  code: ";

struct MenuLine {
  const char* text;
  float y;
};
constexpr std::array<MenuLine, 5> kMenu = {{
    {"A - ENCODE SIX DIGIT CODE", 26},
    {"B - DECODE SIX DIGIT CODE", 36},
    {"C - ENCODE EIGHT DIGIT CODE", 46},
    {"D - DECODE EIGHT DIGIT CODE", 56},
    {"E - QUIT", 66},
}};

struct Result {
  const char* label;
  std::string text;
};

// The frame every conversion screen shares: heading and title, one line input
// per field from row 16, a blank row, the labelled results, and a key.
template <std::size_t Fields, std::size_t Results, typename Chain>
void ConversionScreen(const char* heading,
                      const std::array<const char*, Fields>& prompts,
                      Chain chain) {
  BeginScreen(heading);
  platform::TextCursor(kFirstTextRow, 1);
  std::array<std::string, Fields> typed;
  for (std::size_t i = 0; i < Fields; ++i)
    typed[i] = platform::LineInput(prompts[i], false);
  platform::Print("", true);
  const std::array<Result, Results> results = chain(typed);
  for (const Result& r : results) {
    platform::Print(r.label, false);
    platform::Print(r.text, true);
  }
  WaitForKey();
}

void EncodeSixScreen() {
  ConversionScreen<2, 1>("ENCODE SIX DIGIT CODE", {kAddress, kValue},
                         [](const auto& in) {
                           return std::array<Result, 1>{
                               {{kCode, codes::EncodeSixLetter(in[0], in[1])}}};
                         });
}

void DecodeSixScreen() {
  ConversionScreen<1, 2>("DECODE SIX DIGIT CODE", {kCode}, [](const auto& in) {
    auto f = codes::DecodeSixLetter(in[0]);
    return std::array<Result, 2>{
        {{kAddress, std::move(f.address)}, {kValue, std::move(f.value)}}};
  });
}

void EncodeEightScreen() {
  ConversionScreen<3, 1>(
      "ENCODE EIGHT DIGIT CODE", {kAddress, kValue, kCompare},
      [](const auto& in) {
        return std::array<Result, 1>{
            {{kCode, codes::EncodeEightLetter(in[0], in[1], in[2])}}};
      });
}

void DecodeEightScreen() {
  ConversionScreen<1, 3>(
      "DECODE EIGHT DIGIT CODE", {kCode}, [](const auto& in) {
        auto f = codes::DecodeEightLetter(in[0]);
        return std::array<Result, 3>{{{kAddress, std::move(f.address)},
                                      {kValue, std::move(f.value)},
                                      {kCompare, std::move(f.compare)}}};
      });
}

}  // namespace

void WaitForKey() {
  while (platform::KeyPoll().empty()) {
  }
}

void ClearWorkArea() {
  platform::FilledBox(0, 111, 319, 199, 0);
  platform::FilledBox(0, 101, 319, 110, kTitleColour);
}

void BeginScreen(std::string_view heading) {
  ClearWorkArea();
  lettering::DrawLabel(heading, 8, 108, kLabelColour);
  lettering::DrawLabel(kLongTitle, 8, 8, kStatusColour);
}

void SetUpMenu() {
  platform::ClearScreen();
  platform::SetDisplayMode(platform::kTextMode);
  platform::SetDisplayMode(platform::kGraphicsMode);
  platform::SetScrollWindow(kFirstTextRow, platform::kTextRows);
  for (const MenuLine& line : kMenu)
    lettering::DrawLabel(line.text, 16, line.y, kLabelColour);
}

std::string_view FarewellMessage(double random) {
  constexpr std::array<std::string_view, 4> kMessages = {
      "  bye bye", "  register now and get a free sock", "  you are now dead",
      ""};
  const int outcome = static_cast<int>(std::floor(4 * random));
  return kMessages[static_cast<std::size_t>(std::clamp(outcome, 0, 3))];
}

void FarewellScreen(double seed) {
  BeginScreen("HAVE A FREAKIN STINKY DAY");
  platform::Randomize(seed);
  const std::string_view message = FarewellMessage(platform::Random());
  platform::TextCursor(kFirstTextRow, 1);
  platform::Print(message, true);
  WaitForKey();
  platform::End();
}

void CommandLoop() {
  for (;;) {
    platform::FilledBox(0, 1, 319, 10, kTitleColour);
    lettering::DrawLabel(kShortTitle, 8, 8, kLabelColour);
    platform::FilledBox(0, 101, 319, 110, kTitleColour);
    lettering::DrawLabel(kWaiting, 8, 108, kStatusColour);

    for (bool ran = false; !ran;) {
      const std::string key = ascii::UpperCased(platform::KeyPoll());
      ran = true;
      if (key == "A") EncodeSixScreen();
      else if (key == "B") DecodeSixScreen();
      else if (key == "C") EncodeEightScreen();
      else if (key == "D") DecodeEightScreen();
      else if (key == "E") FarewellScreen(platform::Clock());
      else ran = false;
    }
  }
}

}  // namespace shell
