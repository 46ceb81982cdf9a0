// The window host's pure parts: key mapping, text input, the 4:3 letterbox,
// its bars and the whole-factor enlargement.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sdl_host.h"

namespace {

using platform::window::Bars;
using platform::window::KeyForKeycode;
using platform::window::KeysFromText;
using platform::window::Letterbox;
using platform::window::Prescale;
using platform::window::Rect;
using platform::window::Size;

std::string Scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

struct KeyCase {
  SDL_Keycode keycode;
  std::string key;
};

TEST(WindowKeys, KeycodesGiveControlCharactersAndScanCodes) {
  const std::vector<KeyCase> cases = {
      {SDLK_RETURN, "\r"},
      {SDLK_KP_ENTER, "\r"},
      {SDLK_BACKSPACE, "\b"},
      {SDLK_TAB, "\t"},
      {SDLK_ESCAPE, "\x1b"},
      {SDLK_UP, Scan(0x48)},
      {SDLK_DOWN, Scan(0x50)},
      {SDLK_LEFT, Scan(0x4B)},
      {SDLK_RIGHT, Scan(0x4D)},
      {SDLK_HOME, Scan(0x47)},
      {SDLK_END, Scan(0x4F)},
      {SDLK_PAGEUP, Scan(0x49)},
      {SDLK_PAGEDOWN, Scan(0x51)},
      {SDLK_INSERT, Scan(0x52)},
      {SDLK_DELETE, Scan(0x53)},
      {SDLK_F1, Scan(0x3B)},
      {SDLK_F2, Scan(0x3C)},
      {SDLK_F5, Scan(0x3F)},
      {SDLK_F9, Scan(0x43)},
      {SDLK_F10, Scan(0x44)},
      {SDLK_F11, Scan(0x85)},
      {SDLK_F12, Scan(0x86)},
      // Printable keys come as text input; keys QUORVEL has no use for give
      // nothing.
      {SDLK_a, ""},
      {SDLK_SPACE, ""},
      {SDLK_1, ""},
      {SDLK_LSHIFT, ""},
      {SDLK_LALT, ""},
      {SDLK_F13, ""},
      {SDLK_CAPSLOCK, ""},
      {SDLK_KP_5, ""},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(KeyForKeycode(c.keycode), c.key)
        << "keycode " << c.keycode << " (" << SDL_GetKeyName(c.keycode) << ")";
  }
}

TEST(WindowKeys, TextInputGivesOneKeyPerPrintableAsciiCharacter) {
  struct Case {
    std::string text;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"a", {"a"}},
      {"A~ ", {"A", "~", " "}},
      {"", {}},
      {"\xC3\xA9", {}},                // e acute: both bytes dropped
      {"x\xE2\x82\xACy", {"x", "y"}},  // euro sign between two letters
      {"\t\x7f\x1f", {}},              // control characters and DEL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysFromText(c.text), c.keys) << "text \"" << c.text << "\"";
  }
}

TEST(WindowKeys, PasteAndCopyKeysGiveClipboardRequests) {
  struct Case {
    const char* name;
    SDL_Keycode keycode;
    Uint16 modifiers;
    std::string_view request;
  };
  using namespace platform::request;
  const std::vector<Case> cases = {
      {"Ctrl+V", SDLK_v, KMOD_LCTRL, kPasteClipboard},
      {"right Ctrl+V", SDLK_v, KMOD_RCTRL, kPasteClipboard},
      {"Ctrl+Shift+V", SDLK_v, KMOD_LCTRL | KMOD_LSHIFT, kPasteClipboard},
      {"Shift+Insert", SDLK_INSERT, KMOD_LSHIFT, kPasteClipboard},
      {"Ctrl+C", SDLK_c, KMOD_LCTRL, kCopy},
      {"Ctrl+C with Caps Lock", SDLK_c, KMOD_LCTRL | KMOD_CAPS, kCopy},
      {"Ctrl+Insert", SDLK_INSERT, KMOD_RCTRL, kCopy},
      // Ordinary keys.
      {"V", SDLK_v, KMOD_NONE, ""},
      {"Shift+V", SDLK_v, KMOD_LSHIFT, ""},
      {"C", SDLK_c, KMOD_NONE, ""},
      {"Insert", SDLK_INSERT, KMOD_NONE, ""},
      {"Ctrl+X", SDLK_x, KMOD_LCTRL, ""},
      {"Ctrl+Alt+V", SDLK_v, KMOD_LCTRL | KMOD_LALT, ""},
      {"Alt+Shift+Insert", SDLK_INSERT, KMOD_LSHIFT | KMOD_RALT, ""},
      {"logo+C", SDLK_c, KMOD_LCTRL | KMOD_LGUI, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::window::ClipboardRequest(c.keycode, c.modifiers),
              c.request)
        << c.name;
  }
}

TEST(WindowGeometry, LetterboxIsTheLargestCentred4To3Rectangle) {
  struct Case {
    int w, h;
    Rect box;
  };
  const std::vector<Case> cases = {
      {960, 720, {0, 0, 960, 720}},
      {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
      {1000, 1000, {0, 125, 1000, 750}},   // bars above and below
      {1280, 1024, {0, 32, 1280, 960}},
      {321, 240, {0, 0, 320, 240}},  // one spare column: no room to centre
      {3, 3, {0, 0, 3, 2}},
      {0, 0, {0, 0, 1, 1}},  // a vanished window still gets a box
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Letterbox(c.w, c.h), c.box) << c.w << "x" << c.h;
  }
}

TEST(WindowGeometry, BarsAreTheNonEmptyPartsOutsideTheLetterbox) {
  struct Case {
    std::string name;
    int w, h;
    std::vector<Rect> bars;
  };
  const std::vector<Case> cases = {
      {"exactly 4:3", 960, 720, {}},
      {"wide", 1920, 1080, {{0, 0, 240, 1080}, {1680, 0, 240, 1080}}},
      {"tall", 1000, 1000, {{0, 0, 1000, 125}, {0, 875, 1000, 125}}},
      {"one spare column, on the right", 321, 240, {{320, 0, 1, 240}}},
      {"one spare row, below", 320, 241, {{0, 240, 320, 1}}},
      {"odd spare rows", 1280, 1025, {{0, 0, 1280, 32}, {0, 992, 1280, 33}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bars(c.w, c.h), c.bars) << c.name;
  }
}

TEST(WindowGeometry, BarsAndLetterboxCoverTheOutputOnce) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{
           {1920, 1080}, {1366, 768}, {333, 777}, {3, 3}, {961, 720}}) {
    std::vector<int> covered(static_cast<std::size_t>(w) * h, 0);
    std::vector<Rect> parts = Bars(w, h);
    parts.push_back(Letterbox(w, h));
    for (const Rect& r : parts) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
          ++covered[static_cast<std::size_t>(y) * w + x];
        }
      }
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1),
              static_cast<std::ptrdiff_t>(covered.size()))
        << w << "x" << h;
  }
}

TEST(WindowGeometry, PrescaleUsesWholeFactorsReachingTheTarget) {
  struct Case {
    int w, h;
    Size size;
  };
  const std::vector<Case> cases = {
      {960, 720, {960, 800}},  // 3x4: crisp, then shrunk to 720 rows
      {320, 200, {320, 200}},
      {1440, 1080, {1600, 1200}},  // 5x6
      {321, 201, {640, 400}},
      {100, 50, {320, 200}},  // never below one pixel per pixel
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Prescale(c.w, c.h), c.size) << c.w << "x" << c.h;
  }
}

}  // namespace
