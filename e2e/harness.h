// Drives the real quorvel program on a virtual X server: starts Xvfb, runs the
// program in a working folder, finds its window, reads the window's pixels
// back as the program's 320x200 screen and its 8x8 text cells, types keys and
// closes the window as a window manager would.  Every wait is bounded.
//
// The pieces live by concern: processes.h (child processes, folders, files),
// x_server.h (the X server, its windows, keys) and pixels.h (the screen and
// its text read back from a capture); this header adds quorvel itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/pixels.h"
#include "e2e/processes.h"
#include "e2e/x_server.h"

namespace e2e {

// A 320x200 GIF87a picture with a two-entry colour map whose background,
// entry 0, is the given 8-bit colour, and a one-pixel image in entry 1.  It
// stands in for the splash, so a test starts on a known picture.
std::vector<std::uint8_t> PlainSplashGif(std::uint8_t r, std::uint8_t g,
                                         std::uint8_t b);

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

}  // namespace e2e
