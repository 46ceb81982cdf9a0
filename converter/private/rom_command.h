// The ROM side of the quorvel-codes program: its options, the ROM file it
// opens, and the patch file it writes.  Only the program links this; the
// library it calls works on bytes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "converter/converter.h"
#include "converter/rom/rom.h"

namespace quorvel_codes {

struct RomOptions {
  std::optional<std::string> patchPath;
  std::optional<converter::PatchFormat> patchFormat;
  bool allBanks = false;
  bool toEight = false;
};

// The value of the option argv[i] named `name`: after its '=', or else the
// next argument, which moves `i` on; nothing, with the usage error in
// `error`, where there is none.
std::optional<std::string_view> TakeValue(int argc, char** argv, int& i,
                                          std::string_view name,
                                          std::string& error);

// What ReadRomOption made of an argument.
enum class OptionRead { kNotMine, kRead, kError };

// Reads argv[i] when it is one of the ROM options (taking its value from the
// next argument where it has no '=', which moves `i` on); sets `error` for a
// bad one.
OptionRead ReadRomOption(int argc, char** argv, int& i, RomOptions& options,
                         std::string& error);

// A usage error in the ROM options as a whole, or nothing.
std::optional<std::string> CheckRomOptions(RomOptions& options, bool hasRom);

// The ROM file at `path`, read as the options need it (the whole file for a
// patch, else PRG ROM alone), with its mapper worked out; or the refusal.
// A patch that would overwrite the ROM itself is refused here, before
// anything is read.
struct LoadedRom {
  std::optional<converter::Cartridge> cartridge;
  std::string refusal;
};
LoadedRom LoadRom(const std::string& path, const RomOptions& options);

// Where the patch run writes: the results, the refusals and the messages of
// the program.
class PatchOutput {
 public:
  virtual std::string& Results() = 0;
  // Called after results were added, so that they can go out in pieces.
  virtual void ResultsAdded() = 0;
  virtual void Refuse(const converter::Origin& origin,
                      std::string_view reason) = 0;
  virtual void Report(std::string_view message) = 0;

 protected:
  ~PatchOutput() = default;
};

enum class PatchResult {
  kWritten,
  kNotWritten,   // a code or item was refused, or the format cannot hold it
  kWriteFailed,  // the file could not be written
};

// Applies the codes to the ROM, writes each code's result (the offsets it
// writes) or refusal, and writes the patch file when no code and no item
// (`itemsRefused`) was refused.
PatchResult FinishPatch(const converter::Cartridge& cartridge,
                        std::span<const converter::PatchCode> codes,
                        bool itemsRefused, const RomOptions& options,
                        converter::Format format, PatchOutput& output);

}  // namespace quorvel_codes
