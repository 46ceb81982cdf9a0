// Start-up: the splash picture, then the menu.
#include <string>

#include "picture/picture.h"
#include "platform/platform.h"
#include "shell/shell.h"

namespace shell {

void ShowSplash() {
  platform::ClearScreen();
  std::string name = "vesk.gif";
  picture::ShowGif(name);
  // A key pressed while the picture was drawn is already waiting, and ends
  // the splash at once.
  WaitForKey();
}

void Run() {
  ShowSplash();
  SetUpMenu();
  CommandLoop();
}

}  // namespace shell
