// ShowGif over arbitrary bytes.  Every input must end in one of the ways the
// loader knows: the picture shown, one of its four lines printed before the
// program ends, or the fatal "Illegal function call" of a raster that runs
// out of data.  Anything else (another message, another exception, a
// sanitizer report, a hang) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "picture/picture.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "picture_fuzz: %s\n", what.c_str());
  std::abort();
}

bool IsReaderLine(const std::string& text) {
  for (const char* line : {"Not a GIF87a file.\n", "Bad screen descriptor.\n",
                           "Unknown extension type.\n",
                           "Can't handle local colormaps.\n"})
    if (text == line) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::HeadlessHost& host = platform::InstallHeadlessHost();
  try {
    picture::ShowGif(platform::File::FromBytes(std::span(data, size)));
    if (!host.Terminal().empty()) Finding("shown, yet printed: " + host.Terminal());
    if (platform::DisplayMode() != platform::kGraphicsMode)
      Finding("shown, yet not in the 320x200 mode");
  } catch (const platform::ProgramEnd& end) {
    if (end.message.empty()) {
      if (!IsReaderLine(host.Terminal()))
        Finding("ended after printing: \"" + host.Terminal() + "\"");
      if (platform::DisplayMode() != platform::kTextMode)
        Finding("rejected after the mode was changed");
    } else if (end.message != "Illegal function call") {
      Finding("fatal error: " + end.message);
    }
  } catch (...) {
    Finding("unexpected exception");
  }
  return 0;
}
