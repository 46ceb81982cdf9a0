// An installed QUORVEL, started as its desktop entry starts it: the entry's
// Exec in the entry's Path.  The installation is a folder tree standing for
// the root folder (a Debian package unpacked with dpkg-deb -x, or a
// `cmake --install` with DESTDIR) named by the variable
// QUORVEL_INSTALLED_ROOT; the entry's absolute paths are taken inside it.  Not
// one of the build's tests: the packaging check runs it on the unpacked
// package.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fixture.h"
#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> ReadDesktopEntry(const fs::path& file) {
  std::ifstream in(file);
  std::map<std::string, std::string> keys;
  std::string line, group;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (group == "[Desktop Entry]" && equals != std::string::npos)
      keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// An absolute path of the installed system, inside the root.
fs::path InRoot(const fs::path& root, const std::string& path) {
  return root / fs::path(path).relative_path();
}

// The program a command names, as a shell would find it on a Debian
// system's PATH, inside the root.
fs::path FindCommand(const fs::path& root, const std::string& command) {
  if (command.find('/') != std::string::npos) return InRoot(root, command);
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin",
                          "/usr/local/games", "/usr/games"}) {
    const fs::path candidate = InRoot(root, dir) / command;
    if (fs::is_regular_file(candidate)) return candidate;
  }
  return {};
}

using InstalledQuorvel = e2e::QuorvelTest;

TEST_F(InstalledQuorvel, StartsFromItsDesktopEntryOnTheSplashThenTheMenu) {
  const char* rootVariable = std::getenv("QUORVEL_INSTALLED_ROOT");
  ASSERT_NE(rootVariable, nullptr) << "QUORVEL_INSTALLED_ROOT is not set";
  const fs::path root = rootVariable;
  // The one desktop entry, in the applications folder of whatever prefix.
  std::vector<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().extension() == ".desktop" &&
        entry.path().parent_path().filename() == "applications")
      entries.push_back(entry);
  ASSERT_EQ(entries.size(), 1u) << "desktop entries in " << root;

  auto keys = ReadDesktopEntry(entries.front());
  ASSERT_EQ(keys["Type"], "Application");
  ASSERT_FALSE(keys["Exec"].empty()) << entries.front();
  ASSERT_FALSE(keys["Path"].empty()) << entries.front();
  // The entry starts the bare program: no arguments, no field codes.
  ASSERT_EQ(keys["Exec"].find_first_of(" \t%\""), std::string::npos)
      << "Exec=" << keys["Exec"];
  const fs::path program = FindCommand(root, keys["Exec"]);
  ASSERT_FALSE(program.empty())
      << "Exec=" << keys["Exec"] << " is not in " << root;
  const fs::path folder = InRoot(root, keys["Path"]);
  const std::vector<std::uint8_t> gif = e2e::ReadBytes(folder / "vesk.gif");
  ASSERT_FALSE(gif.empty()) << "no splash picture in Path=" << keys["Path"];
  const e2e::DecodedPicture picture = e2e::DecodeHeadless(gif);
  ASSERT_FALSE(HasFailure());

  ASSERT_NO_FATAL_FAILURE(StartProgram(program.string(), folder));
  ASSERT_NO_FATAL_FAILURE(WaitForPicture(picture));
  EXPECT_TRUE(program_->Running()) << "ended on the splash";
  window_->Focus();
  ASSERT_NO_FATAL_FAILURE(GoToMenu());

  // E and a key end it, as from the build folder.
  window_->Type("e");
  window_->Type(" ");
  ASSERT_NO_FATAL_FAILURE(ExpectExitStatus0());
}

}  // namespace
