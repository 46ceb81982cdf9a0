// Start-up: the splash picture, the key that ends it, and the menu after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "shell/tests/run_shell.h"

namespace {

namespace fs = std::filesystem;
using platform::ReadTextRow;
using shelltest::PixelAt;
using shelltest::RunUntilStop;
using shelltest::Stop;

// A 2x1 GIF87a picture: two colours, black and bright red; background 0;
// its two pixels are red, then black.
const unsigned char kTinyGif[] = {
    'G', 'I', 'F', '8', '7', 'a', 2, 0, 1, 0, 0x80, 0, 0,  //
    0, 0, 0, 252, 0, 0,                                    // colour map
    ',', 0, 0, 0, 0, 2, 0, 1, 0, 0,                        // image 2x1 at 0,0
    2,                                                     // minimum code size
    // codes of 3 bits: clear 4, pixel 1, pixel 0, end 5
    2, 0x0C, 0x0A, 0, ';'};

// Runs each test in a folder of its own, as the program runs in the folder it
// was started in.
class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("quorvel-splash-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    shelltest::HostSlot() = &platform::InstallHeadlessHost();
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  static void WriteTinyGif() {
    std::ofstream("vesk.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(kTinyGif), sizeof kTinyGif);
  }

  fs::path previous_, dir_;
};

TEST_F(Splash, ShowsThePictureInItsOwnColoursUntilAKey) {
  WriteTinyGif();
  // The key was pressed while the picture was still being drawn: it waits,
  // and ends the splash as soon as the picture is complete.
  shelltest::Host().AddKey("x");
  shell::ShowSplash();
  EXPECT_EQ(shelltest::Host().KeysLeft(), 0u);
  EXPECT_EQ(PixelAt(0, 0), 1);
  EXPECT_EQ(PixelAt(1, 0), 0);
  EXPECT_EQ(std::ranges::count(platform::Screen(), 0),
            platform::kPixelCount - 1);
  EXPECT_EQ(platform::Palette()[3], 63);  // 252 / 4
  EXPECT_EQ(platform::Palette()[4], 0);
}

TEST_F(Splash, TheKeyThatEndsItIsThrownAwayAndTheMenuComesInTheDefaultColours) {
  WriteTinyGif();
  shelltest::Host().AddKey("A");
  EXPECT_EQ(RunUntilStop([] { shell::Run(); }), Stop::kWaiting);
  EXPECT_TRUE(
      std::ranges::equal(platform::Palette(), platform::DefaultPalette()));
  EXPECT_EQ(PixelAt(0, 0), 0);
  // At the menu, waiting for a command: A did not start the encoding screen.
  EXPECT_EQ(ReadTextRow(16), "");
  EXPECT_GT(shelltest::CountIn(0, 108, 319, 108, 9), 0);
}

TEST_F(Splash, WithoutAPictureTheProgramEndsBeforeAnyMenu) {
  EXPECT_EQ(RunUntilStop([] { shell::Run(); }), Stop::kEnded);
  EXPECT_EQ(shelltest::Host().Terminal(), "Not a GIF87a file.\n");
  EXPECT_FALSE(shelltest::Host().WindowOpened());
  ASSERT_TRUE(fs::exists("vesk.gif"));
  EXPECT_EQ(fs::file_size("vesk.gif"), 0u);
}

}  // namespace
