// The program shell: splash, menu and command loop, conversion screens and the
// farewell screen.
#pragma once

namespace shell {

// The whole program after the platform is set up: the splash picture, then
// the menu loop until the farewell screen ends the program.
[[noreturn]] void Run();

// The pieces, for the tests.
void ShowSplash();
void SetUpMenu();
[[noreturn]] void CommandLoop();

// Repeated steps of every screen.
void WaitForKey();
void ClearWorkArea();
void BeginScreen(const char* heading);

}  // namespace shell
