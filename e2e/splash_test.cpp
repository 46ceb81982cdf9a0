// Start-up of the real quorvel: the bundled splash picture in its own colours
// until a key, then the menu in the default palette; and, in a folder without
// the picture, the reader's one line on standard output and no window at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/fixture.h"
#include "e2e/harness.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Image;
using e2e::Screen;

using QuorvelSplash = e2e::QuorvelTest;

TEST_F(QuorvelSplash, ShowsTheBundledPictureInItsOwnColoursThenTheMenu) {
  const std::vector<std::uint8_t> gif = e2e::ReadBytes(QUORVEL_SPLASH_GIF);
  ASSERT_GE(gif.size(), 13u + 768u) << QUORVEL_SPLASH_GIF;
  ASSERT_EQ(gif[10] & 0x87, 0x87) << "no 256-entry global colour map";
  const e2e::DecodedPicture picture = e2e::DecodeHeadless(gif);
  ASSERT_FALSE(HasFailure());

  // The palette is the file's colour map with each component divided by 4,
  // read here straight from the file.
  for (std::size_t i = 0; i < 768; ++i) {
    ASSERT_EQ(int{picture.palette[i]}, gif[13 + i] / 4) << "palette byte " << i;
  }
  // A picture of many colours all over the screen, so matching it tests the
  // palette and the placement, not a few flat areas.
  const std::set<std::uint8_t> used(picture.screen.begin(),
                                    picture.screen.end());
  ASSERT_GE(used.size(), 64u);

  // The counter sees the program's window: its 0 for the empty folder below
  // is no blind spot.
  e2e::WindowCreations created(display_.X());
  ASSERT_NO_FATAL_FAILURE(Start(gif));
  EXPECT_GE(created.Count(), 1);
  // Every screen pixel, in the picture's colours.
  ASSERT_NO_FATAL_FAILURE(WaitForPicture(picture));
  EXPECT_TRUE(program_->Running()) << "ended on the splash";

  // The key brings the menu, drawn in the default palette.
  window_->Focus();
  ASSERT_NO_FATAL_FAILURE(GoToMenu());
}

TEST_F(QuorvelSplash, InAnEmptyFolderSaysNotAGif87aFileAndOpensNoWindow) {
  e2e::WindowCreations created(display_.X());
  program_ = e2e::LaunchQuorvel(display_, work_.Path());
  const auto status = program_->WaitExit(20s);
  ASSERT_TRUE(status) << "quorvel did not end";
  EXPECT_EQ(*status, e2e::ExitedWith(0));
  EXPECT_EQ(program_->Stdout(), "Not a GIF87a file.\n");
  EXPECT_EQ(program_->Stderr(), "");

  EXPECT_EQ(created.Count(), 0) << "a window was created";
  EXPECT_EQ(e2e::CountWindowsTitled(display_.X(), "QUORVEL"), 0);

  // The attempt to open the picture made it, empty; nothing else was written.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(work_.Path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"vesk.gif"});
  const fs::path made = work_.Path() / "vesk.gif";
  ASSERT_TRUE(fs::is_regular_file(made));
  EXPECT_EQ(fs::file_size(made), 0u);
}

}  // namespace
