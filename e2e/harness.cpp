#include "e2e/harness.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "picture/testing/gif_writer.h"
#include "platform/platform.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()>& done, milliseconds timeout,
               milliseconds interval) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

// ---------------------------------------------------------------------------
// Files.

TempDir::TempDir() {
  std::string pattern =
      (fs::temp_directory_path() / "quorvel-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

static std::string ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::uint8_t> PlainSplashGif(std::uint8_t r, std::uint8_t g,
                                         std::uint8_t b) {
  using picture::testing::CodeStream;
  // Screen 320x200 with a global map of two entries, background entry 0;
  // the image is pixel (0, 0) alone, in entry 1.
  return picture::testing::GifBuilder()
      .Header(0x80)
      .Colour(r, g, b)
      .Colour(255, 255, 255)
      .Image({}, CodeStream(2).Clear().Pixels({1}).End())
      .Trailer()
      .bytes();
}

// ---------------------------------------------------------------------------
// Processes.

namespace {

// Environment for a child: ours, less the unset names, with the set pairs.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& setEnv,
    const std::vector<std::string>& unsetEnv) {
  std::vector<std::string> env;
  auto dropped = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const auto& n : unsetEnv)
      if (name == n) return true;
    for (const auto& [n, v] : setEnv)
      if (name == n) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (!dropped(*e)) env.emplace_back(*e);
  for (const auto& [n, v] : setEnv) env.push_back(n + "=" + v);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// Runs the program with its output in the two files; returns the child's pid.
// Only async-signal-safe calls happen between fork and exec.
// `stdoutFd`, when given, is the child's standard output instead of the file;
// `addressSpace`, when not 0, limits the child's address space (bytes).
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env,
            const fs::path& workDir, const fs::path& out, const fs::path& err,
            int keepFd = -1, int stdoutFd = -1, std::size_t addressSpace = 0) {
  auto args = Pointers(argv);
  auto envp = Pointers(env);
  const std::string dir = workDir.string();
  const std::string outName = out.string();
  const std::string errName = err.string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);  // survives the exec
    // The signals the test process ignores stay ignored across an exec.
    signal(SIGPIPE, SIG_DFL);
    const int in = open("/dev/null", O_RDONLY);
    const int o = stdoutFd >= 0 ? fcntl(stdoutFd, F_DUPFD_CLOEXEC, 3)
                                : open(outName.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    for (int fd : {in, o, e})
      if (fd > 2) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    execvpe(args[0], args.data(), envp.data());
    const char message[] = "exec failed\n";
    [[maybe_unused]] auto n = write(2, message, sizeof message - 1);
    _exit(127);
  }
  return pid;
}

ExitStatus FromWaitStatus(int status) {
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
  return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

// Waits for a child to end; false when it still runs at the timeout.
bool WaitChild(pid_t pid, milliseconds timeout, int& status) {
  return WaitUntil(
      [&] {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
      },
      timeout, milliseconds(5));
}

// Xlib's default error handler ends the process; a window that went away
// (the program ended) must only make the request fail.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.exited) return out << "exit status " << status.code;
  return out << "killed by signal " << status.code;
}

Program::Program(const std::string& executable, const fs::path& workDir,
                 const std::vector<std::pair<std::string, std::string>>& setEnv,
                 const std::vector<std::string>& unsetEnv,
                 const ProgramLimits& limits)
    : Program(std::vector<std::string>{executable}, workDir, setEnv, unsetEnv,
              limits) {}

Program::Program(const std::vector<std::string>& argv, const fs::path& workDir,
                 const std::vector<std::pair<std::string, std::string>>& setEnv,
                 const std::vector<std::string>& unsetEnv,
                 const ProgramLimits& limits) {
  pid_ = Spawn(argv, ChildEnvironment(setEnv, unsetEnv), workDir,
               logs_.Path() / "stdout", logs_.Path() / "stderr", -1,
               limits.stdoutFd, limits.addressSpace);
}

Program::~Program() { Kill(); }

void Program::Reap(int status) {
  status_ = FromWaitStatus(status);
  pid_ = -1;
}

bool Program::Running() {
  if (pid_ < 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) Reap(status);
  return pid_ >= 0;
}

std::optional<ExitStatus> Program::WaitExit(milliseconds timeout) {
  if (pid_ >= 0) {
    int status = 0;
    if (!WaitChild(pid_, timeout, status)) return std::nullopt;
    Reap(status);
  }
  return status_;
}

void Program::Kill() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  Reap(status);
}

std::string Program::Stdout() const {
  return ReadWholeFile(logs_.Path() / "stdout");
}
std::string Program::Stderr() const {
  return ReadWholeFile(logs_.Path() / "stderr");
}

std::string QuorvelPath() { return QUORVEL_BINARY; }

std::vector<std::pair<std::string, std::string>> QuorvelEnvironment() {
  // In a sanitized build, AddressSanitizer still stops the program at a
  // memory error, but the leak report at exit is off: SDL, Xlib, Mesa and
  // D-Bus keep allocations to the end, some inside libraries they have
  // unloaded by then, where no suppression can name them.  Our own code's
  // leaks are looked for by the headless tests.
  std::string asan = "detect_leaks=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) {
    asan = std::string(options) + ":" + asan;
  }
  return {{"ASAN_OPTIONS", asan}};
}

std::unique_ptr<Program> LaunchQuorvel(const VirtualDisplay& display,
                                       const fs::path& workDir,
                                       const std::string& executable,
                                       const ProgramLimits& limits) {
  auto env = QuorvelEnvironment();
  env.emplace_back("DISPLAY", display.Name());
  return std::make_unique<Program>(
      executable, workDir, env,
      std::vector<std::string>{"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, limits);
}

// ---------------------------------------------------------------------------
// The virtual X server.

VirtualDisplay::VirtualDisplay(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Xvfb writes its display number to the pipe once it accepts clients.
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                screen, "-nolisten", "tcp", "-noreset"},
               ChildEnvironment({}, {}), "/", logs_.Path() / "xvfb.out",
               logs_.Path() / "xvfb.err", fds[1]);
  close(fds[1]);
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // Xvfb ended
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    throw std::runtime_error(
        "Xvfb did not start (is Debian's xvfb installed?): " +
        ReadWholeFile(logs_.Path() / "xvfb.err"));
  }
  name_ = ":" + number.substr(0, number.find('\n'));
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    throw std::runtime_error("cannot connect to Xvfb on " + name_);
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ < 0) return;
  if (display_ != nullptr) XCloseDisplay(display_);
  kill(pid_, SIGTERM);
  int status = 0;
  if (!WaitChild(pid_, milliseconds(5000), status)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

void VirtualDisplay::Kill() {
  if (pid_ < 0) return;
  // Our own connection first, while the server can still answer: Xlib ends
  // a process whose connection breaks.
  XCloseDisplay(display_);
  display_ = nullptr;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

// ---------------------------------------------------------------------------
// Pixels and text cells.

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

bool Near(Rgb a, Rgb b, int tolerance) {
  auto close = [tolerance](int x, int y) {
    return std::abs(x - y) <= tolerance;
  };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

Point ScreenPixelCentre(int windowWidth, int windowHeight, int x, int y) {
  int w = windowWidth, h = windowHeight;
  if (windowWidth * 3 >= windowHeight * 4) {
    w = windowHeight * 4 / 3;
  } else {
    h = windowWidth * 3 / 4;
  }
  const int left = (windowWidth - w) / 2;
  const int top = (windowHeight - h) / 2;
  return {left + (2 * x + 1) * w / (2 * platform::kWidth),
          top + (2 * y + 1) * h / (2 * platform::kHeight)};
}

Rgb ScreenPixel(const Image& window, int x, int y) {
  const Point p = ScreenPixelCentre(window.Width(), window.Height(), x, y);
  return window.At(p.x, p.y);
}

std::array<std::uint8_t, 8> ReadCellBits(const Image& window, int row,
                                         int column, Rgb ink) {
  std::array<std::uint8_t, 8> bits{};
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) {
      const Rgb c =
          ScreenPixel(window, 8 * (column - 1) + i, 8 * (row - 1) + j);
      if (Near(c, ink, 48)) bits[static_cast<std::size_t>(j)] |= 0x80 >> i;
    }
  }
  return bits;
}

std::optional<char> ReadCell(const Image& window, int row, int column,
                             Rgb ink) {
  const auto bits = ReadCellBits(window, row, column, ink);
  for (int c = 32; c <= 126; ++c) {
    const auto glyph = platform::FontGlyph(static_cast<unsigned char>(c));
    if (std::equal(glyph.begin(), glyph.end(), bits.begin())) {
      return static_cast<char>(c);
    }
  }
  return std::nullopt;
}

std::string ReadTextRow(const Image& window, int row, Rgb ink) {
  std::string text;
  for (int column = 1; column <= platform::kTextColumns; ++column) {
    text += ReadCell(window, row, column, ink).value_or('\x7f');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// ---------------------------------------------------------------------------
// Windows.

namespace {

std::string WindowTitle(Display* display, ::Window id) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, id, netName, 0, 1024, False, utf8, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && type == utf8 && format == 8) {
    title.assign(reinterpret_cast<char*>(data), count);
  } else {
    char* name = nullptr;
    if (XFetchName(display, id, &name) != 0 && name != nullptr) {
      title = name;
      XFree(name);
    }
  }
  if (data != nullptr) XFree(data);
  return title;
}

int MaskShift(unsigned long mask) { return std::countr_zero(mask); }

}  // namespace

std::optional<Window> Window::Find(XDisplay* display, std::string_view title,
                                   milliseconds timeout) {
  std::optional<Window> found;
  WaitUntil(
      [&] {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent,
                       &children, &count) == 0) {
          return false;
        }
        for (unsigned i = 0; i < count && !found; ++i) {
          XWindowAttributes a;
          if (XGetWindowAttributes(display, children[i], &a) != 0 &&
              a.map_state == IsViewable &&
              WindowTitle(display, children[i]) == title) {
            found = Window(display, children[i]);
          }
        }
        if (children != nullptr) XFree(children);
        return found.has_value();
      },
      timeout, milliseconds(20));
  return found;
}

std::string Window::Title() const { return WindowTitle(display_, id_); }

Point Window::Size() const {
  XWindowAttributes a;
  if (XGetWindowAttributes(display_, id_, &a) == 0) return {0, 0};
  return {a.width, a.height};
}

std::optional<Image> Window::Capture() const {
  const Point size = Size();
  if (size.x <= 0 || size.y <= 0) return std::nullopt;
  XImage* image = XGetImage(display_, id_, 0, 0, static_cast<unsigned>(size.x),
                            static_cast<unsigned>(size.y), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const int rs = MaskShift(image->red_mask), gs = MaskShift(image->green_mask),
            bs = MaskShift(image->blue_mask);
  std::vector<Rgb> pixels(static_cast<std::size_t>(size.x) * size.y);
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels[static_cast<std::size_t>(y) * size.x + x] = {
          static_cast<std::uint8_t>((p & image->red_mask) >> rs),
          static_cast<std::uint8_t>((p & image->green_mask) >> gs),
          static_cast<std::uint8_t>((p & image->blue_mask) >> bs)};
    }
  }
  XDestroyImage(image);
  return Image(size.x, size.y, std::move(pixels));
}

std::optional<Rgb> Window::SampleScreenPixel(int x, int y) const {
  const auto image = Capture();
  if (!image) return std::nullopt;
  return ScreenPixel(*image, x, y);
}

bool Window::WaitForImage(const std::function<bool(const Image&)>& condition,
                          milliseconds timeout) const {
  return WaitUntil(
      [&] {
        const auto image = Capture();
        return image && condition(*image);
      },
      timeout, milliseconds(50));
}

bool Window::WaitForScreenPixel(int x, int y, Rgb colour,
                                milliseconds timeout) const {
  return WaitForImage(
      [&](const Image& image) { return ScreenPixel(image, x, y) == colour; },
      timeout);
}

void Window::Resize(int width, int height) const {
  // At the top left corner, so the whole window stays on the screen: a
  // capture reads only what the screen holds.
  XMoveResizeWindow(display_, id_, 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XSync(display_, False);
}

void Window::Focus() const {
  XRaiseWindow(display_, id_);
  XSetInputFocus(display_, id_, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void Window::PressKey(unsigned long keysym, bool shift) const {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) throw std::runtime_error("no key for keysym");
  const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
  XSync(display_, False);
}

void Window::PressWith(unsigned long modifierKeysym,
                       unsigned long keysym) const {
  const KeyCode modifier = XKeysymToKeycode(display_, modifierKeysym);
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (modifier == 0 || code == 0) throw std::runtime_error("no key for keysym");
  XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XTestFakeKeyEvent(display_, modifier, False, CurrentTime);
  XSync(display_, False);
}

void Window::MiddleClick() const {
  const Point size = Size();
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  XTranslateCoordinates(display_, id_, DefaultRootWindow(display_), size.x / 2,
                        size.y / 2, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display_, Button2, True, CurrentTime);
  XTestFakeButtonEvent(display_, Button2, False, CurrentTime);
  XSync(display_, False);
}

void Window::Type(std::string_view text) const {
  for (char c : text) {
    KeySym sym = 0;
    switch (c) {
      case '\r': sym = XK_Return; break;
      case '\b': sym = XK_BackSpace; break;
      case '\t': sym = XK_Tab; break;
      case '\x1b': sym = XK_Escape; break;
      default:
        if (c < 32 || c > 126) throw std::runtime_error("cannot type that");
        sym = static_cast<KeySym>(c);  // Latin-1 keysyms are the characters
    }
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) throw std::runtime_error("no key for a character");
    // A character that is not on the key's first level needs Shift.
    const bool shift = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
    PressKey(sym, shift);
  }
}

void Window::SendDeleteWindow() const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id_;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, id_, False, NoEventMask, &event);
  XSync(display_, False);
}

void Window::Destroy() const {
  XDestroyWindow(display_, id_);
  XSync(display_, False);
}

WindowCreations::WindowCreations(XDisplay* display) : display_(display) {
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

WindowCreations::~WindowCreations() {
  XSelectInput(display_, DefaultRootWindow(display_), NoEventMask);
  XSync(display_, True);  // and the events still queued are dropped
}

int WindowCreations::Count() {
  XSync(display_, False);
  XEvent event;
  while (XCheckWindowEvent(display_, DefaultRootWindow(display_),
                           SubstructureNotifyMask, &event)) {
    if (event.type == CreateNotify) ++count_;
  }
  return count_;
}

int CountWindowsTitled(XDisplay* display, std::string_view title) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
                 &count) == 0) {
    return 0;
  }
  int titled = 0;
  for (unsigned i = 0; i < count; ++i)
    titled += WindowTitle(display, children[i]) == title;
  if (children != nullptr) XFree(children);
  return titled;
}

void BindKey(XDisplay* display, unsigned long keysym) {
  int first = 0, last = 0;
  XDisplayKeycodes(display, &first, &last);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first),
                                    last - first + 1, &perCode);
  if (map == nullptr) throw std::runtime_error("no keyboard mapping");
  int free = 0;
  for (int code = last; code >= first && free == 0; --code) {
    const KeySym* syms = map + (code - first) * perCode;
    if (std::all_of(syms, syms + perCode,
                    [](KeySym s) { return s == NoSymbol; })) {
      free = code;
    }
  }
  XFree(map);
  if (free == 0) throw std::runtime_error("no free key for a keysym");
  KeySym sym = keysym;
  XChangeKeyboardMapping(display, free, 1, &sym, 1);
  XSync(display, False);
}

}  // namespace e2e
