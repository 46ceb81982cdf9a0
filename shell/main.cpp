// QUORVEL: converts Game Genie codes for the NES between letters and numbers.
//
// The one file that picks a host: the desktop program shows the display in an
// SDL window.  (The tests install the headless host; the browser build's host
// lives in web/.)
#include <iostream>
#include <memory>
#include <new>

#include "platform/platform.h"
#include "platform/sdl_host.h"
#include "shell/shell.h"

int main() {
  platform::HandleSignals();
  platform::KeepMemoryForTheWayOut();
  try {
    try {
      platform::InstallHost(platform::MakeWindowHost());
      shell::Run();
    } catch (const std::bad_alloc&) {
      platform::FailSystem("out of memory");
    }
  } catch (const platform::ProgramEnd& end) {
    // End and Fail have closed the window already.
    if (!end.message.empty()) std::cerr << end.message << '\n';
    return 0;
  } catch (const platform::NoDisplay& failure) {
    std::cerr << "quorvel: cannot open a window: " << failure.reason << '\n';
    return 1;
  } catch (const platform::SystemFault& fault) {
    std::cerr << "quorvel: " << fault.reason << '\n';
    return 1;
  }
}
