// The window host: shows the display in an SDL2 window and reads the keyboard
// from it.  Only the program's main() installs it; the functions below are the
// host's pure parts, open for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

// A host that opens its window ("QUORVEL", 960x720) at the first switch to
// mode 13 and closes it at Close.  Opening throws NoDisplay when no window can
// be had; closing the window ends the program (End) from KeyPoll, Changed or
// AttendEvents.
std::unique_ptr<Host> MakeWindowHost();

namespace window {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle centred in an output of the given size; the rest
// of the output is black bars.
Rect Letterbox(int outputWidth, int outputHeight);

// The black bars of an output of the given size: the parts outside the
// letterbox rectangle, as at most four rectangles (above, below, left, right
// of it), none of them empty.
std::vector<Rect> Bars(int outputWidth, int outputHeight);

// The size of the crisp picture: the 320x200 screen enlarged by whole
// factors, nearest neighbour, to at least the given size in each direction.
// The final, smooth scale shrinks it onto the letterbox rectangle.
struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
Size Prescale(int targetWidth, int targetHeight);

// The key text of a pressed key, given its SDL keycode: Enter, Backspace, Tab
// and Escape as their control characters, the keys without a character as
// NUL and the PC scan code, and "" for every other key (printable characters
// arrive as text input instead).
std::string KeyForKeycode(std::int32_t keycode);

// The keys of a text-input event: one per printable ASCII character (32-126),
// everything else dropped.
std::vector<std::string> KeysFromText(std::string_view utf8);

// What a pressed key asks of the clipboard, given its SDL keycode and
// modifiers: Ctrl+V and Shift+Insert paste the clipboard, Ctrl+C and
// Ctrl+Insert copy (the request texts of platform.h); "" for any other key,
// also one held with Alt or the logo key.
std::string_view ClipboardRequest(std::int32_t keycode,
                                  std::uint16_t modifiers);

}  // namespace window
}  // namespace platform
