#include "e2e/selections.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace e2e {

using namespace std::chrono_literals;

std::vector<std::pair<std::string, std::string>> Selections::Environment()
    const {
  return {{"DISPLAY", display_.Name()}};
}

void Selections::Set(std::string_view selection, std::string_view text) {
  const std::filesystem::path file =
      files_.Path() / ("text" + std::to_string(++setCount_));
  {
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // -quiet keeps xclip in the foreground, as a child the test can end.
  owners_.push_back(std::make_unique<Program>(
      std::vector<std::string>{"xclip", "-quiet", "-selection",
                               std::string(selection), "-i", file.string()},
      files_.Path(), Environment()));
  if (!WaitFor(selection, text, 5s)) {
    throw std::runtime_error("xclip did not take the " +
                             std::string(selection) + " selection");
  }
}

std::optional<std::string> Selections::Read(std::string_view selection) {
  Program xclip(std::vector<std::string>{"xclip", "-o", "-selection",
                                         std::string(selection)},
                files_.Path(), Environment());
  const std::optional<ExitStatus> status = xclip.WaitExit(5s);
  if (!status || !(*status == ExitedWith(0))) return std::nullopt;
  return xclip.Stdout();
}

bool Selections::WaitFor(std::string_view selection, std::string_view text,
                         milliseconds timeout) {
  return WaitUntil([&] { return Read(selection) == text; }, timeout, 50ms);
}

}  // namespace e2e
