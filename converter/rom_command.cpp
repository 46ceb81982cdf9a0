// The ROM side of the quorvel-codes program: reading the ROM file through a
// file descriptor, and writing a patch file so that a failure leaves none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "converter/private/rom_command.h"

namespace quorvel_codes {
namespace {

// An open file descriptor, closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int get() const { return fd_; }
  // Closes now; false with errno set where closing reports an error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A ROM file read through its descriptor; its size is known where it is a
// regular file.
class FileSource final : public converter::RomSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  std::optional<std::uint64_t> Size() override {
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
      return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
  }
  Piece Read(char* into, std::size_t count) override {
    for (;;) {
      const ssize_t got = ::read(fd_, into, count);
      if (got >= 0) return {static_cast<std::size_t>(got), {}};
      if (errno != EINTR) return {0, std::strerror(errno)};
    }
  }

 private:
  int fd_;
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes `bytes` to a new file beside `path` and renames it into place, so
// that `path` holds either what it held or all of `bytes`.  An error message
// naming `path`, or empty.
std::string WriteFileAtomically(const std::string& path,
                                std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  FileDescriptor file(::mkstemp(temporary.data()));
  if (file.get() < 0) return path + ": " + std::strerror(errno);
  // A new file gets what the user's umask leaves of rw-rw-rw-, as any file
  // the user writes; mkstemp gives rw------- only.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const bool written = ::fchmod(file.get(), 0666 & ~mask) == 0 &&
                       WriteAll(file.get(), bytes) &&
                       ::fsync(file.get()) == 0 && file.Close() &&
                       ::rename(temporary.c_str(), path.c_str()) == 0;
  if (written) return {};
  const int error = errno;
  ::unlink(temporary.c_str());
  return path + ": " + std::strerror(error);
}

converter::PatchFormat FormatOf(const RomOptions& options) {
  return options.patchFormat.value_or(converter::PatchFormat::kRom);
}

}  // namespace

std::optional<std::string_view> TakeValue(int argc, char** argv, int& i,
                                          std::string_view name,
                                          std::string& error) {
  const std::string_view argument = argv[i];
  const std::size_t equals = argument.find('=');
  if (equals != std::string_view::npos) return argument.substr(equals + 1);
  if (i + 1 < argc) return argv[++i];
  error = "option '" + std::string(name) + "' needs a value";
  return std::nullopt;
}

OptionRead ReadRomOption(int argc, char** argv, int& i, RomOptions& options,
                         std::string& error) {
  const std::string_view argument = argv[i];
  if (argument == "--all-banks") {
    options.allBanks = true;
    return OptionRead::kRead;
  }
  if (argument == "--to-eight") {
    options.toEight = true;
    return OptionRead::kRead;
  }
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  if (name != "--patch" && name != "--patch-format")
    return OptionRead::kNotMine;
  const std::optional<std::string_view> taken =
      TakeValue(argc, argv, i, name, error);
  if (!taken) return OptionRead::kError;
  const std::string_view value = *taken;
  if (name == "--patch") {
    options.patchPath = std::string(value);
  } else if (const auto format = converter::ParsePatchFormat(value)) {
    options.patchFormat = format;
  } else {
    error =
        "unknown patch format '" + std::string(value) + "' (ips, bps or rom)";
    return OptionRead::kError;
  }
  return OptionRead::kRead;
}

std::optional<std::string> CheckRomOptions(RomOptions& options, bool hasRom) {
  if (options.patchPath && !hasRom) {
    return "--patch needs --rom=FILE, the ROM to patch";
  }
  if (options.toEight && !hasRom) return "--to-eight needs --rom=FILE";
  if (options.patchPath && options.toEight) {
    return "--patch and --to-eight cannot be used together";
  }
  if (options.allBanks && !options.patchPath) {
    return "--all-banks works with --patch";
  }
  if (options.patchFormat && !options.patchPath) {
    return "--patch-format works with --patch";
  }
  if (options.patchPath && !options.patchFormat) {
    options.patchFormat = converter::PatchFormatOfName(*options.patchPath);
    if (!options.patchFormat) {
      return "cannot tell the patch format of '" + *options.patchPath +
             "' (.ips, .bps or .nes): give --patch-format";
    }
  }
  return std::nullopt;
}

LoadedRom LoadRom(const std::string& path, const RomOptions& options) {
  LoadedRom result;
  if (options.patchPath && SameFile(path, *options.patchPath)) {
    result.refusal = *options.patchPath + ": is the ROM itself; write the " +
                     "patch to another file";
    return result;
  }
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    result.refusal = path + ": " + std::strerror(errno);
    return result;
  }
  FileSource source(file.get());
  converter::RomFile read =
      converter::ReadRom(source, path,
                         options.patchPath ? converter::RomPart::kWholeFile
                                           : converter::RomPart::kPrgRom);
  if (!read.rom) {
    result.refusal = std::move(read.refusal);
    return result;
  }
  result.cartridge = converter::MakeCartridge(std::move(*read.rom), path);
  return result;
}

PatchResult FinishPatch(const converter::Cartridge& cartridge,
                        std::span<const converter::PatchCode> codes,
                        bool itemsRefused, const RomOptions& options,
                        converter::Format format, PatchOutput& output) {
  const converter::PatchPlan plan = converter::PlanPatch(
      cartridge, codes, {.everyCandidate = options.allBanks});
  bool severalCandidates = false;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const converter::CodeOutcome& outcome = plan.codes[i];
    if (outcome.why != converter::PatchRefusal::kNone) {
      output.Refuse(codes[i].origin, outcome.refusal);
      severalCandidates |=
          outcome.why == converter::PatchRefusal::kSeveralCandidates;
      continue;
    }
    converter::AppendResult(output.Results(), format, codes[i].typed,
                            codes[i].item, outcome.conversion, codes[i].origin,
                            &outcome.lookUp);
    output.ResultsAdded();
  }
  const std::string& path = *options.patchPath;
  if (severalCandidates) {
    output.Report("--all-banks writes every candidate of a six-letter code");
  }
  if (itemsRefused) {
    output.Report(path + ": not written, as an item was refused");
    return PatchResult::kNotWritten;
  }
  if (plan.refused) {
    const std::size_t refused = plan.RefusedCount();
    output.Report(path + ": not written, as " + std::to_string(refused) +
                  (refused == 1 ? " code was" : " codes were") + " refused");
    return PatchResult::kNotWritten;
  }
  const converter::PatchFile patch =
      converter::MakePatchFile(cartridge, plan, FormatOf(options));
  if (!patch.bytes) {
    output.Report(path + ": not written: " + patch.refusal);
    return PatchResult::kNotWritten;
  }
  const std::string error = WriteFileAtomically(path, *patch.bytes);
  if (!error.empty()) {
    output.Report("cannot write " + error);
    return PatchResult::kWriteFailed;
  }
  return PatchResult::kWritten;
}

}  // namespace quorvel_codes
