// QUORVEL: converts Game Genie codes for the NES between letters and numbers.
#include <iostream>

#include "platform/platform.h"
#include "platform/sdl_host.h"
#include "shell/shell.h"

int main() {
  try {
    platform::InstallHost(platform::MakeWindowHost());
    shell::Run();
  } catch (const platform::ProgramEnd& end) {
    platform::Shutdown();
    if (!end.message.empty()) std::cerr << end.message << '\n';
    return 0;
  } catch (const platform::NoDisplay& failure) {
    platform::Shutdown();
    std::cerr << "quorvel: cannot open a window: " << failure.reason << '\n';
    return 1;
  }
}
