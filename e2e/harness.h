// Drives the real quorvel program on a virtual X server: starts Xvfb, runs the
// program in a working folder, finds its window, reads the window's pixels
// back as the program's 320x200 screen and its 8x8 text cells, types keys and
// closes the window as a window manager would.  Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Xlib's display connection; the header keeps Xlib's macros out of tests.
struct _XDisplay;

namespace e2e {

using XDisplay = ::_XDisplay;
using XWindowId = unsigned long;

using std::chrono::milliseconds;

// Calls `done` every `interval` until it returns true (then true) or the
// timeout has passed (then false).
bool WaitUntil(const std::function<bool()>& done, milliseconds timeout,
               milliseconds interval = milliseconds(20));

// A fresh folder under the system's temporary folder, removed with all its
// contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file,
               const std::vector<std::uint8_t>& bytes);

// A 320x200 GIF87a picture with a two-entry colour map whose background,
// entry 0, is the given 8-bit colour, and a one-pixel image in entry 1.  It
// stands in for the splash, so a test starts on a known picture.
std::vector<std::uint8_t> PlainSplashGif(std::uint8_t r, std::uint8_t g,
                                         std::uint8_t b);

// An Xvfb server of its own, on a display number it picks itself, with one
// Xlib connection to it.  Throws std::runtime_error when it cannot start.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1280, int height = 1024);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& Name() const { return name_; }  // ":N"
  // Null once the server is killed.
  XDisplay* X() const { return display_; }
  // Ends the server at once, as a crash would (our connection is closed
  // first).  Nothing may use the display afterwards.
  void Kill();

 private:
  TempDir logs_;
  pid_t pid_ = -1;
  std::string name_;
  XDisplay* display_ = nullptr;
};

// How a child process ended.
struct ExitStatus {
  bool exited = false;  // by exit(); else by a signal
  int code = 0;         // exit status, or the signal's number
  bool operator==(const ExitStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);
inline ExitStatus ExitedWith(int code) { return {true, code}; }

// What a child gets instead of the usual: a standard output of the caller's
// (a descriptor, left open here), a limit on its address space in bytes (0:
// none).
struct ProgramLimits {
  int stdoutFd = -1;
  std::size_t addressSpace = 0;
};

// A child process with standard input from /dev/null and its output kept in
// files.  Still running at the end, it is killed.
class Program {
 public:
  // `unset` names environment variables the child does not get.
  Program(const std::string& executable, const std::filesystem::path& workDir,
          const std::vector<std::pair<std::string, std::string>>& setEnv,
          const std::vector<std::string>& unsetEnv = {},
          const ProgramLimits& limits = {});
  // The same with arguments: argv[0] is the executable, found on PATH.
  Program(const std::vector<std::string>& argv,
          const std::filesystem::path& workDir,
          const std::vector<std::pair<std::string, std::string>>& setEnv,
          const std::vector<std::string>& unsetEnv = {},
          const ProgramLimits& limits = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // Waits for the end; nullopt when the program still runs at the timeout.
  std::optional<ExitStatus> WaitExit(milliseconds timeout);
  void Kill();
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  void Reap(int status);

  TempDir logs_;
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// The quorvel binary of this build.
std::string QuorvelPath();

// The variables every run of quorvel gets (sanitizer options).
std::vector<std::pair<std::string, std::string>> QuorvelEnvironment();

// Starts quorvel (this build's, or another one) on the display in the
// working folder (no Wayland, so SDL takes the X server), with the limits.
std::unique_ptr<Program> LaunchQuorvel(
    const VirtualDisplay& display, const std::filesystem::path& workDir,
    const std::string& executable = QuorvelPath(),
    const ProgramLimits& limits = {});

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);
// Each component within `tolerance` of the other's.
bool Near(Rgb a, Rgb b, int tolerance);

// A capture of a window's contents.
class Image {
 public:
  Image(int width, int height, std::vector<Rgb> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
  }

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// Where the centre of pixel (x, y) of the 320x200 screen lands in a window of
// the given size, the screen being shown on the largest centred 4:3 area.
struct Point {
  int x = 0, y = 0;
};
Point ScreenPixelCentre(int windowWidth, int windowHeight, int x, int y);
// The colour shown for pixel (x, y) of the screen.
Rgb ScreenPixel(const Image& window, int x, int y);

// The 8x8 text cell at row 1-25, column 1-40 read from the window: eight rows
// top first, bit 7 the leftmost pixel, a bit set where the pixel is the ink
// colour.
std::array<std::uint8_t, 8> ReadCellBits(const Image& window, int row,
                                         int column, Rgb ink);
// The printable character whose glyph the cell shows, or nullopt.
std::optional<char> ReadCell(const Image& window, int row, int column, Rgb ink);
// A whole text row, trailing blanks dropped; a cell that is no character
// reads as '\x7f'.
std::string ReadTextRow(const Image& window, int row, Rgb ink);

// A top-level window on a display.  Requests to a window that went away fail
// softly (an empty capture, a size of 0).
class Window {
 public:
  Window(XDisplay* display, XWindowId id) : display_(display), id_(id) {}
  // The viewable top-level window with this exact title, waited for.
  static std::optional<Window> Find(XDisplay* display, std::string_view title,
                                    milliseconds timeout);

  XWindowId Id() const { return id_; }
  std::string Title() const;
  // Client area; {0, 0} when the window is gone.
  Point Size() const;
  std::optional<Image> Capture() const;
  // The screen pixel at (x, y) of a fresh capture.
  std::optional<Rgb> SampleScreenPixel(int x, int y) const;
  // Waits until a fresh capture satisfies the condition.
  bool WaitForImage(const std::function<bool(const Image&)>& condition,
                    milliseconds timeout) const;
  bool WaitForScreenPixel(int x, int y, Rgb colour, milliseconds timeout) const;

  // Moves the window to the screen's top left corner with the new size (a
  // capture needs the whole window on the screen).
  void Resize(int width, int height) const;
  void Focus() const;
  // A key by its X keysym, with Shift held when asked.
  void PressKey(unsigned long keysym, bool shift = false) const;
  // A key pressed while a modifier key (XK_Control_L, XK_Shift_L) is held.
  void PressWith(unsigned long modifierKeysym, unsigned long keysym) const;
  // The pointer to the window's centre, and a click of its middle button.
  void MiddleClick() const;
  // Printable ASCII, '\r' as Return, '\b' as BackSpace, '\t' as Tab and
  // '\x1b' as Escape, each key pressed and released in turn.
  void Type(std::string_view text) const;
  // What a window manager sends for its close button.
  void SendDeleteWindow() const;
  // The window destroyed by this client, as another program could do it.
  void Destroy() const;

 private:
  XDisplay* display_;
  XWindowId id_;
};

// Counts the top-level windows that any client creates on the display from
// the counter's construction on, as the server reports them.
class WindowCreations {
 public:
  explicit WindowCreations(XDisplay* display);
  ~WindowCreations();
  WindowCreations(const WindowCreations&) = delete;
  WindowCreations& operator=(const WindowCreations&) = delete;
  // Windows created so far; a round trip first, so every creation the server
  // has made by now is counted.
  int Count();

 private:
  XDisplay* display_;
  int count_ = 0;
};

// The top-level windows with this exact title, mapped or not.
int CountWindowsTitled(XDisplay* display, std::string_view title);

// Puts the keysym (a dead key, say) on a key that had none, so that
// Window::PressKey can press it.  Throws when no key is free.
void BindKey(XDisplay* display, unsigned long keysym);

}  // namespace e2e
