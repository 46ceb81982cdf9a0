// The program shell: splash, menu and command loop, conversion screens and the
// farewell screen.
#pragma once

#include <string_view>

namespace shell {

// The whole program once a host is installed: the splash picture, then the
// menu loop until the farewell screen ends the program.
[[noreturn]] void Run();

// Clears the screen, shows "vesk.gif" and waits for a key.
void ShowSplash();
// Brings the default palette back and draws the menu lines.
void SetUpMenu();
// Repaints the bars, waits for a command key and runs it, for ever.
[[noreturn]] void CommandLoop();

// Repeated steps of every screen.
void WaitForKey();
void ClearWorkArea();
void BeginScreen(std::string_view heading);

// The farewell screen, its random numbers seeded from `seed`; ends the program
// at the next key.
[[noreturn]] void FarewellScreen(double seed);
// The farewell message for a random number in [0, 1).
std::string_view FarewellMessage(double random);

}  // namespace shell
