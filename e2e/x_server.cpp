// The virtual X server, its top-level windows, and the keys and clicks typed
// into them.
#include "e2e/x_server.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;

namespace {

// Xlib's default error handler ends the process; a window that went away
// (the program ended) must only make the request fail.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The virtual X server.

bool IpcNamespacesAllowed() {
  static const bool allowed = [] {
    const TempDir logs;
    const pid_t pid =
        Spawn({"unshare", "--ipc", "true"}, ChildEnvironment({}, {}), "/",
              logs.Path() / "out", logs.Path() / "err");
    int status = 0;
    return WaitChild(pid, std::chrono::seconds(10), status) &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return allowed;
}

VirtualDisplay::VirtualDisplay(int width, int height,
                               SharedMemory sharedMemory) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Xvfb writes its display number to the pipe once it accepts clients.
  std::vector<std::string> command = {
      "Xvfb",      "-displayfd", std::to_string(fds[1]),
      "-screen",   "0",          screen,
      "-nolisten", "tcp",        "-noreset"};
  if (sharedMemory == SharedMemory::kNone) {
    command.insert(command.end(), {"-extension", "MIT-SHM"});
  } else if (sharedMemory == SharedMemory::kRefused) {
    command.insert(command.begin(), {"unshare", "--ipc"});
  }
  pid_ = Spawn(command, ChildEnvironment({}, {}), "/",
               logs_.Path() / "xvfb.out", logs_.Path() / "xvfb.err", fds[1]);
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
  name_ = number.substr(0, number.find('\n'));
  name_.insert(0, 1, ':');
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
