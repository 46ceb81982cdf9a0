// The browser page's host.  The page (shell.html) keeps a queue of the keys
// the user pressed and draws what this host hands it: the 320x200 screen
// already turned into RGBA pixels through the palette, which the page scales
// onto its canvas.  Waiting for a key gives the page its thread back: the
// wait is a promise that the next key, or a timeout, resolves, so a program
// left at the menu costs the browser a wake-up a second and nothing in
// between.
//
// Key codes from the page: 0-255 a key with that character, 256 + c the two
// characters NUL and c (the keys without a character, and the paste and copy
// requests).

#include "web/browser_host.h"

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/shown_colours.h"

namespace {

EM_JS(int, PageOpen, (), { return Module.page.open() ? 1 : 0; });

EM_JS(void, PageShow,
      (const std::uint32_t* rgba, const std::uint8_t* pixels,
       const std::uint8_t* palette),
      { Module.page.show(HEAPU8, rgba, pixels, palette); });

EM_JS(int, PageNextKey, (), { return Module.page.nextKey(); });

EM_ASYNC_JS(void, PageWaitForKey, (int milliseconds),
            { await Module.page.waitForKey(milliseconds); });

EM_JS(int, PagePastedLength, (),
      { return lengthBytesUTF8(Module.page.pasted()); });

EM_JS(void, PagePasted, (char* out, int size),
      { stringToUTF8(Module.page.pasted(), out, size); });

EM_JS(void, PageCopy, (const char* text, int length),
      { Module.page.copy(UTF8ToString(text, length)); });

EM_JS(void, PageWriteTerminal, (const char* text, int length),
      { Module.page.writeTerminal(UTF8ToString(text, length)); });

EM_JS(void, PageEnd, (const char* message, int length),
      { Module.page.end(UTF8ToString(message, length)); });

// The longest wait of an empty key poll.  A key ends the wait at once, so
// this only bounds how long a poll keeps its caller waiting, and sets how
// often a program left at the menu wakes.
constexpr int kWaitMs = 1000;

class BrowserHost final : public platform::Host {
 public:
  void EnterGraphics() override {
    if (!open_) {
      if (PageOpen() == 0) {
        throw platform::NoDisplay{"the page has no canvas to draw on"};
      }
      open_ = true;
    }
    dirty_ = true;
  }

  // The page shows a picture only when the program waits, so drawing marks
  // the screen and the next key poll hands it over.
  void Changed() override { dirty_ = true; }

  std::string KeyPoll() override {
    if (std::string key = NextKey(); !key.empty()) return key;
    if (dirty_ && platform::DisplayMode() == platform::kGraphicsMode) {
      Present();
    }
    PageWaitForKey(kWaitMs);
    return NextKey();
  }

  void WriteTerminal(std::string_view text) override {
    PageWriteTerminal(text.data(), static_cast<int>(text.size()));
  }

  // A page has no terminal to type into.
  std::string ReadTerminalLine() override { return {}; }

  // The page has one clipboard, and its text comes with the paste request:
  // the text of the paste event that made it.
  std::string SelectionText(platform::Selection) override {
    const int length = PagePastedLength();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    PagePasted(text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
  }

  void SetSelections(std::string_view text) override {
    PageCopy(text.data(), static_cast<int>(text.size()));
  }

  // The last screen stays on the page, under the page's closing words, with
  // whatever was drawn since the last key poll (the display is already back
  // in text mode here, but the pixels are the last graphics screen's).
  void Close() override {
    if (open_ && dirty_) Present();
    open_ = false;
  }

 private:
  static std::string NextKey() {
    const int code = PageNextKey();
    if (code < 0) return {};
    if (code < 256) return std::string(1, static_cast<char>(code));
    return std::string{'\0', static_cast<char>(code - 256)};
  }

  void Present() {
    dirty_ = false;
    if (!open_) return;
    const auto palette = platform::Palette();
    // Bytes red, green, blue, alpha in memory: little-endian words.
    const auto colours =
        platform::window::ShownColours(palette, {0, 8, 16, 0xFF000000u});
    const auto screen = platform::Screen();
    for (std::size_t i = 0; i < screen.size(); ++i) {
      rgba_[i] = colours[screen[i]];
    }
    PageShow(rgba_.data(), screen.data(), palette.data());
  }

  bool open_ = false;
  bool dirty_ = false;
  std::array<std::uint32_t, platform::kPixelCount> rgba_{};
};

}  // namespace

namespace web {

std::unique_ptr<platform::Host> MakeBrowserHost() {
  return std::make_unique<BrowserHost>();
}

void ShowEnd(std::string_view message) {
  PageEnd(message.data(), static_cast<int>(message.size()));
}

}  // namespace web
