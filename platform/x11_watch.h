// The window host's guard over its X11 connection, kept apart so that Xlib's
// names reach no other file.  Internal to the window host.
#pragma once

#include <SDL.h>

namespace platform::x11 {

// Once SDL has opened its window on X11 (nothing happens on another video
// driver): a broken connection to the X server ends the process at once,
// with "quorvel: lost the connection to the display" and status 1 (nothing
// may touch the dead connection, so no cleanup is attempted), and an error
// about the window, which only a window destroyed by another client causes,
// is noted instead of ending the process.  SDL then passes the X events on,
// so that the window's destruction is seen while the program waits.
void Watch(SDL_Window* window);

// An event from SDL_SYSWMEVENT: notes the window's destruction.
void Look(const SDL_SysWMmsg& message);

// The window was destroyed by another client.
bool WindowLost();

// Held between SDL's video subsystem and the window.  Once the window is
// released, the errors its last requests caused must reach the watch before
// SDL quits and gives Xlib its own handler back, which would end the process
// over them: the destructor waits for them when the window was lost.
class Settle {
 public:
  Settle() = default;
  ~Settle();
  Settle(const Settle&) = delete;
  Settle& operator=(const Settle&) = delete;
};

}  // namespace platform::x11
