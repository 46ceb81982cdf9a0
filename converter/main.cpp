// quorvel-codes: converts Game Genie codes for the NES, and those of other
// consoles and the Pro Action Rocky, between codes and raw codes on the
// command line, for lists, cheat files, scripts and ROM hacking.  This is
// the only part of the converter that touches files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codes/systems/systems.h"
#include "converter/cheats.h"
#include "converter/converter.h"
#include "converter/private/rom_command.h"
#include "converter/rom/rom.h"

namespace {

constexpr std::string_view kProgram = "quorvel-codes";

constexpr std::string_view kUsage =
    R"(Usage: quorvel-codes [OPTION]... [ITEM]...
Convert NES Game Genie codes between letters and raw codes, cheat files
between the formats of emulators, and with --system or --kind the codes of
other consoles and the Pro Action Rocky.

With no ITEM and no --input, read standard input.  Items are separated by
blanks, commas or '+'; '#' starts a comment to the end of the line.  An item
(optionally in double quotes) is
  a code:      6 or 8 code letters (APZLGITYEOXUKSVN), either case, with
               optional '-' between letters, e.g. SXIOPO, zexp-ygla
  a raw code:  AAAA:VV or AAAA?CC:VV (address, compare, value) in hex,
               1-4 address digits, 1-2 for the others, optional '$' or
               '0x' before the address, e.g. 91D9:AD, $94a7?3:2
Raw codes show the CPU address 8000-FFFF, the cartridge's PRG ROM, which is
all a Game Genie code can change; an address below 8000 is a RAM code, which
has no Game Genie form.

Without --system, a code printed as XXXX-XXXX or ABC-DEF[-GHI] is read as
the code of the one system whose shape it has; a NES code stays a NES code,
and a shape that fits several systems (every SNES code fits the Genesis too)
is refused: say which with --system.  Pro Action Rocky codes have no shape
of their own: --kind=rocky reads them, and cheat files tag them.

A cheat file (recognised from its content) has each of its codes converted
in the same way, or, with --to, is written in another format.

Options:
  --format=FORMAT  how to write each converted item:
)";

constexpr std::string_view kSystemOptions =
    R"(  --system=SYSTEM  read every item as a code or raw form of SYSTEM (see
                   Systems below)
  --kind=KIND      genie (the default) or rocky: read every item as a NES Pro
                   Action Rocky code or its raw form
)";

constexpr std::string_view kOptions =
    R"(  --rom=FILE       list where each code can apply in the PRG ROM of the
                   iNES or NES 2.0 file FILE, with the byte there, through
                   the windows of its mapper (line and json formats,
                   NES Game Genie codes only)
  --to-eight       with --rom: for a code without a compare value, list
                   the eight-letter codes that pick each byte it can hit
  --patch=PATCH    with --rom: write the codes (items or the codes of a
                   cheat file) into PATCH, an IPS patch (.ips), a BPS patch
                   (.bps) or the patched ROM (.nes); nothing is written if
                   a code is refused
  --patch-format=FORMAT
                   ips, bps or rom, whatever the name of PATCH
  --all-banks      with --patch: a six-letter code that can hit several
                   banks is written to every one, as the device would
  --input=FILE     read the items or the cheat file FILE ('-' for standard
                   input); may be given more than once
  --from=FORMAT    read every input as a cheat file of FORMAT
  --to=FORMAT      write the cheats read in FORMAT, keeping descriptions,
                   on/off states and the codes of each cheat; what FORMAT
                   cannot hold is reported, one line per cheat (the
                   codes of NES cheat files: without --system and --kind)
  -h, --help       show this help and end
  --version        show the version and end

Cheat-file formats (--from, --to):
)";

constexpr std::string_view kSystemsHeading = R"(
Systems (--system; the Pro Action Rocky with --kind=rocky):
)";

constexpr std::string_view kExamples =
    R"(
Examples:
  quorvel-codes SXIOPO ZEXPYGLA     SXIOPO = 91D9:AD
                                    ZEXPYGLA = 94A7?03:02
  quorvel-codes 9234?78:56          9234?78:56 = TIUPGXAY
  quorvel-codes --format=code gossip
                                    GOISIP
  printf 'GOSSIP, sxio-po  # lives\n' | quorvel-codes --format=raw
                                    D1DD:14
                                    91D9:AD
  quorvel-codes --input=game.cht --to=fceux > game-fceux.cht
  quorvel-codes --rom=game.nes < list.txt
  quorvel-codes --rom=game.nes --to-eight SXIOPO
  quorvel-codes --rom=game.nes --patch=cheats.ips SLXPLOVS ZEXPYGLA
  quorvel-codes --rom=game.nes --patch=game-cheats.nes --input=game.cht
  quorvel-codes --system=snes C2AC-346F
                                    C2AC-346F = 80C7AA:AD
  quorvel-codes SCRA-BJX0 068-5FF-E66
                                    SCRA-BJX0 = 009C76:5478
                                    068-5FF-E66 = 085F?03:06
  quorvel-codes --kind=rocky 15C90F12
                                    15C90F12 = B606?DE:BD

Exit status: 0 when every item was converted, 1 when an item was refused or
something of a cheat could not be read or written (the rest is still
converted; with --patch, nothing is written), 2 for a usage error, an
unreadable file or a failed write.
)";

std::string HelpText() {
  std::string text(kUsage);
  for (const converter::FormatInfo& format : converter::Formats()) {
    std::string row = "                   " + std::string(format.name) + ":";
    row.resize(std::max<std::size_t>(row.size() + 1, 25), ' ');
    text += row;
    text += format.summary;
    text += '\n';
  }
  text += kSystemOptions;
  text += kOptions;
  for (const converter::CheatFormatInfo& format : converter::CheatFormats()) {
    std::string row = "  " + std::string(format.name);
    row.resize(12, ' ');
    text += row;
    text += format.title;
    text += ": ";
    text += format.summary;
    text += '\n';
  }
  text += kSystemsHeading;
  for (const codes::systems::Format& row : codes::systems::Formats()) {
    std::string name(row.kind == codes::systems::Kind::kGameGenie
                         ? row.systemName
                         : row.kindName);
    name = "  " + name;
    name.resize(14, ' ');
    text += name;
    text += row.title;
    text += "\n              ";
    text += row.summary;
    text += '\n';
  }
  text += kExamples;
  return text;
}

constexpr int kAllConverted = 0;
constexpr int kSomeRefused = 1;
constexpr int kUsageError = 2;

// Bytes on their way to a file descriptor, written in large pieces.  The
// first failed write is remembered, and nothing is written after it.
class Output final : public converter::ByteSink {
 public:
  explicit Output(int fd) : fd_(fd) { buffer_.reserve(kCapacity + 4096); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { Flush(); }

  std::string& buffer() { return buffer_; }
  void Write(std::string_view bytes) override {
    buffer_ += bytes;
    FlushWhenFull();
  }
  void FlushWhenFull() {
    if (buffer_.size() >= kCapacity) Flush();
  }
  void Flush() {
    std::string_view rest = buffer_;
    while (!rest.empty() && error_ == 0) {
      const ssize_t written = ::write(fd_, rest.data(), rest.size());
      if (written < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
  }
  int error() const { return error_; }

 private:
  static constexpr std::size_t kCapacity = 1 << 16;
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

struct Options {
  converter::Format format = converter::Format::kLine;
  bool formatGiven = false;
  std::optional<std::string> romPath;
  quorvel_codes::RomOptions rom;  // patches and eight-letter codes
  std::vector<std::string_view> items;
  std::vector<std::string> inputs;
  std::optional<converter::CheatFormat> from;
  std::optional<converter::CheatFormat> to;
  converter::SystemChoice choice;  // --system and --kind
  bool help = false;
  bool version = false;
};

std::string FormatNames() {
  std::string names;
  for (const converter::CheatFormatInfo& format : converter::CheatFormats()) {
    if (!names.empty()) names += ", ";
    names += format.name;
  }
  return names;
}

// "nes, snes, genesis, gb or gg", from the systems table.
std::string SystemNames() {
  codes::systems::SystemSet all;
  for (const codes::systems::Format& row : codes::systems::Formats()) {
    all.Add(row.system);
  }
  return codes::systems::ListNames(all);
}

// Whether the choice reads items as NES Game Genie codes, as the ROM and
// cheat-file options need.
bool ChoosesNesGameGenie(const converter::SystemChoice& choice) {
  return (!choice.system || *choice.system == codes::systems::System::kNes) &&
         choice.kind == codes::systems::Kind::kGameGenie;
}

// Takes the value of one option; a usage error, or nothing.
std::optional<std::string> TakeOption(std::string_view name,
                                      std::string_view value,
                                      Options& options) {
  if (name == "--rom") {
    options.romPath = std::string(value);
  } else if (name == "--input") {
    options.inputs.emplace_back(value);
  } else if (name == "--system") {
    options.choice.system = codes::systems::ParseSystem(value);
    if (!options.choice.system) {
      return "unknown system '" + std::string(value) + "' (" + SystemNames() +
             ")";
    }
  } else if (name == "--kind") {
    const auto kind = codes::systems::ParseKind(value);
    if (!kind)
      return "unknown kind '" + std::string(value) + "' (genie or rocky)";
    options.choice.kind = *kind;
  } else if (name == "--format") {
    const auto format = converter::ParseFormat(value);
    if (!format) {
      return "unknown format '" + std::string(value) +
             "' (line, code, raw or json)";
    }
    options.format = *format;
    options.formatGiven = true;
  } else {
    const auto format = converter::ParseCheatFormat(value);
    if (!format) {
      return "unknown cheat-file format '" + std::string(value) + "' (" +
             FormatNames() + ")";
    }
    (name == "--from" ? options.from : options.to) = *format;
  }
  return std::nullopt;
}

// A usage error, or nothing where the options are good.
std::optional<std::string> ParseOptions(int argc, char** argv,
                                        Options& options) {
  bool onlyItems = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (onlyItems || !argument.starts_with('-') || argument == "-") {
      options.items.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyItems = true;
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      options.help = true;
      continue;
    }
    if (argument == "--version") {
      options.version = true;
      continue;
    }
    // The options of patches and eight-letter codes.
    std::string romError;
    switch (
        quorvel_codes::ReadRomOption(argc, argv, i, options.rom, romError)) {
      case quorvel_codes::OptionRead::kRead: continue;
      case quorvel_codes::OptionRead::kError: return romError;
      case quorvel_codes::OptionRead::kNotMine: break;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    if (name != "--format" && name != "--rom" && name != "--input" &&
        name != "--from" && name != "--to" && name != "--system" &&
        name != "--kind") {
      return "unknown option '" + std::string(argument) + "'";
    }
    std::string error;
    const auto value = quorvel_codes::TakeValue(argc, argv, i, name, error);
    if (!value) return error;
    if (auto usageError = TakeOption(name, *value, options)) return usageError;
  }
  if (options.to && (options.formatGiven || options.romPath)) {
    return "--to writes cheat files: it works without --format and --rom";
  }
  if (options.romPath && options.format != converter::Format::kLine &&
      options.format != converter::Format::kJson) {
    return "--rom works with --format=line or --format=json";
  }
  if (options.choice.kind == codes::systems::Kind::kProActionRocky &&
      options.choice.system &&
      *options.choice.system != codes::systems::System::kNes) {
    return "--kind=rocky works with NES codes only";
  }
  if (options.romPath && !ChoosesNesGameGenie(options.choice)) {
    return "--rom works with NES Game Genie codes only";
  }
  if (options.to && !ChoosesNesGameGenie(options.choice)) {
    return "--to writes NES cheat files: it works without --system and "
           "--kind";
  }
  return quorvel_codes::CheckRomOptions(options.rom,
                                        options.romPath.has_value());
}

// An input: a file named on the command line, or standard input.
class Input {
 public:
  explicit Input(std::string_view name)
      : name_(name),
        fd_(name == "-"
                ? STDIN_FILENO
                : ::open(std::string(name).c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) error_ = errno;
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (fd_ > STDIN_FILENO) ::close(fd_);
  }

  // The name for messages: empty for standard input.
  std::string_view shownName() const {
    return name_ == "-" ? std::string_view() : std::string_view(name_);
  }
  // What a failed read is reported as.
  std::string Failure() const {
    return "cannot read " +
           (name_ == "-" ? std::string("standard input") : name_) + ": " +
           std::strerror(error_);
  }
  bool failed() const { return error_ != 0; }

  // Appends what one read gives (nothing at the end); false on an error.
  bool ReadSome(std::string& out) {
    if (error_ != 0) return false;
    const std::size_t start = out.size();
    out.resize(start + kPiece);
    for (;;) {
      const ssize_t n = ::read(fd_, out.data() + start, kPiece);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      out.resize(start + static_cast<std::size_t>(n < 0 ? 0 : n));
      atEnd_ = n == 0;
      return n >= 0;
    }
  }
  // Appends the first line that is neither blank nor a comment, and what
  // came with it: enough to recognise a format.
  bool ReadStart(std::string& out) {
    while (!atEnd_ && !HasFirstLine(out) && out.size() < kPiece) {
      if (!ReadSome(out)) return false;
    }
    return true;
  }
  bool ReadAll(std::string& out) {
    // A file's size is known: room for it at once, and no copy as it grows.
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
      out.reserve(static_cast<std::size_t>(status.st_size) + kPiece);
    }
    while (!atEnd_) {
      if (!ReadSome(out)) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;

  static bool HasFirstLine(std::string_view bytes) {
    for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos;
         bytes.remove_prefix(end + 1)) {
      const std::size_t start = bytes.find_first_not_of(" \t\r\v\f");
      if (start < end && bytes[start] != '#') return true;
    }
    return false;
  }

  std::string name_;
  int fd_;
  int error_ = 0;
  bool atEnd_ = false;
};

bool SameFile(int first, int second) {
  struct stat a {
  }, b{};
  return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Converts items one by one, writing results to standard output and
// refusals to standard error.
class Converter final : public converter::ItemReader::Sink,
                        public quorvel_codes::PatchOutput {
 public:
  // With `patchCodes`, the items are kept there to be patched at the end.
  Converter(converter::Format format, const converter::SystemChoice& choice,
            const converter::Cartridge* cartridge, converter::LookUpShows shows,
            std::vector<converter::PatchCode>* patchCodes)
      : format_(format),
        choice_(choice),
        cartridge_(cartridge),
        shows_(shows),
        patchCodes_(patchCodes),
        terminal_(::isatty(STDOUT_FILENO) == 1),
        interleaved_(terminal_ || ::isatty(STDERR_FILENO) == 1 ||
                     SameFile(STDOUT_FILENO, STDERR_FILENO)) {}

  // An item read as --system and --kind say.
  void Handle(std::string_view kept, std::size_t fullLength,
              const converter::Origin& origin) {
    Handle(kept, fullLength, origin, choice_);
  }

  void Handle(std::string_view kept, std::size_t fullLength,
              const converter::Origin& origin,
              const converter::SystemChoice& choice) {
    if (WriteFailed()) return;
    const converter::Parsed parsed =
        converter::ParseItem(kept, fullLength, choice);
    if (!parsed.item) {
      Refuse(origin, parsed.refusal);
      if (origin.kind == converter::Origin::Kind::kArgument) {
        HintAtFile(kept, fullLength);
      }
      return;
    }
    if (cartridge_ != nullptr && parsed.item->ofAnotherRow) {
      Refuse(origin, converter::ShowItem(kept, fullLength) + ": a " +
                         std::string(parsed.item->row->title) +
                         " code, and --rom works with NES Game Genie codes "
                         "only");
      return;
    }
    if (patchCodes_ != nullptr) {
      patchCodes_->push_back({std::string(kept), *parsed.item, origin});
      return;
    }
    const converter::Conversion conversion =
        converter::Convert(*parsed.item, converter::NeedsOf(format_));
    if (cartridge_ != nullptr) {
      converter::LookUp(*cartridge_, conversion, shows_, lookUp_);
    }
    converter::AppendResult(out_.buffer(), format_, kept, *parsed.item,
                            conversion, origin,
                            cartridge_ != nullptr ? &lookUp_ : nullptr);
    out_.FlushWhenFull();
  }

  void OnItem(std::string_view kept, std::size_t fullLength,
              std::uint64_t line) override {
    Handle(kept, fullLength,
           {converter::Origin::Kind::kLine, line, streamName_, {}});
  }

  // Items of a stream are reported with this file name.
  void SetStreamName(std::string_view name) { streamName_ = name; }

  // At a terminal the results of each line appear as it is typed.
  void EndOfPiece() {
    if (terminal_) out_.Flush();
  }
  bool WriteFailed() const { return out_.error() != 0; }
  Output& out() { return out_; }
  const converter::SystemChoice& choice() const { return choice_; }

  // The exit status so far.
  int Status() {
    out_.Flush();
    if (out_.error() != 0) {
      Report("cannot write the results: " +
             std::string(std::strerror(out_.error())));
      return kUsageError;
    }
    err_.Flush();
    if (failed_) return kUsageError;
    return refused_ ? kSomeRefused : kAllConverted;
  }

  bool AnyRefused() const { return refused_; }

  // The patch run's output (quorvel_codes::PatchOutput).
  std::string& Results() override { return out_.buffer(); }
  void ResultsAdded() override { out_.FlushWhenFull(); }
  void Refuse(const converter::Origin& origin,
              std::string_view reason) override {
    refused_ = true;
    // Results so far go out first, so that a terminal (or one file for
    // both) shows both in order.
    if (interleaved_) out_.Flush();
    Report(converter::DescribeOrigin(origin) + ": " + std::string(reason));
  }

  void Report(std::string_view message) override {
    std::string& text = err_.buffer();
    text += kProgram;
    text += ": ";
    text += message;
    text += '\n';
    if (interleaved_) {
      err_.Flush();
    } else {
      err_.FlushWhenFull();
    }
  }
  // A problem of a cheat file (or of the cheats that the arguments make,
  // whose lines are the arguments): status 1.
  void ReportProblem(
      std::string_view file, const converter::Problem& problem,
      converter::Origin::Kind kind = converter::Origin::Kind::kLine) {
    refused_ = true;
    if (interleaved_) out_.Flush();
    Report(converter::DescribeProblem(problem, file, kind));
  }
  // An input that could not be read: status 2.
  void Fail(std::string_view message) {
    failed_ = true;
    Report(message);
  }

 private:
  // An argument that looks like a file name was meant to be read, perhaps.
  void HintAtFile(std::string_view argument, std::size_t fullLength) {
    if (fullLength != argument.size()) return;
    const std::string name(argument);
    if (name.find_first_of("./") == std::string::npos &&
        ::access(name.c_str(), F_OK) != 0) {
      return;
    }
    Report("to read the file " + name + ", use --input=" + name);
  }

  converter::Format format_;
  converter::SystemChoice choice_;
  const converter::Cartridge* cartridge_;
  converter::LookUpShows shows_;
  std::vector<converter::PatchCode>* patchCodes_;
  bool terminal_;
  // Whether the results and the messages meet on one screen or file, where
  // their order shows; elsewhere messages are written in large pieces too.
  bool interleaved_;
  Output out_{STDOUT_FILENO};
  Output err_{STDERR_FILENO};
  converter::RomLookUp lookUp_;
  std::string_view streamName_;
  bool refused_ = false;
  bool failed_ = false;
};

// Reads the rest of a cheat file whose first bytes are `bytes`, and reports
// its problems; nothing where it cannot be read (reported too).
std::optional<converter::CheatFile> ReadCheatFile(
    Input& input, std::string& bytes,
    std::optional<converter::CheatFormat> from, Converter& converter) {
  if (!input.ReadAll(bytes)) {
    converter.Fail(input.Failure());
    return std::nullopt;
  }
  const converter::CheatFormat format =
      from.value_or(converter::RecogniseCheatFormat(bytes));
  converter::CheatFile file = converter::ReadCheats(format, bytes);
  for (const converter::Problem& problem : file.problems) {
    converter.ReportProblem(input.shownName(), problem);
  }
  return file;
}

// Converts the codes of one input: a plain list streamed item by item, a
// cheat file code by code.
void ConvertInput(Input& input, std::optional<converter::CheatFormat> from,
                  Converter& converter) {
  std::string bytes;
  if (!input.ReadStart(bytes)) {
    converter.Fail(input.Failure());
    return;
  }
  const converter::CheatFormat format =
      from.value_or(converter::RecogniseCheatFormat(bytes));
  if (format == converter::CheatFormat::kList) {
    converter::ItemReader reader;
    converter.SetStreamName(input.shownName());
    while (!bytes.empty() && !converter.WriteFailed()) {
      reader.Feed(bytes, converter);
      converter.EndOfPiece();
      bytes.clear();
      if (!input.ReadSome(bytes)) {
        converter.Fail(input.Failure());
        return;
      }
    }
    reader.Finish(converter);
    return;
  }
  const std::optional<codes::systems::System> system =
      converter.choice().system;
  if (system && *system != codes::systems::System::kNes) {
    converter.ReportProblem(
        input.shownName(),
        {0,
         {},
         "a " + std::string(converter::InfoOf(format).title) +
             " file is read for NES codes only, not with --system=" +
             std::string(codes::systems::NameOf(*system)),
         converter::Problem::kNoCheat});
    return;
  }
  const auto file = ReadCheatFile(input, bytes, format, converter);
  if (!file) return;
  // A cheat file's codes are NES codes of the kinds the file gives them.
  constexpr converter::SystemChoice kGameGenie{
      codes::systems::System::kNes, codes::systems::Kind::kGameGenie};
  constexpr converter::SystemChoice kRocky{
      codes::systems::System::kNes, codes::systems::Kind::kProActionRocky};
  for (const converter::Cheat& cheat : file->cheats) {
    const converter::Origin origin{converter::Origin::Kind::kLine, cheat.line,
                                   input.shownName(), cheat.description};
    for (const converter::Code& code : cheat.codes) {
      const std::string text = converter::CodeText(code);
      converter.Handle(
          text, text.size(), origin,
          code.kind == converter::CodeKind::kRocky ? kRocky : kGameGenie);
    }
  }
}

// Reads every input as cheats and writes them all in `to`.
void WriteCheatFiles(const Options& options, Converter& converter) {
  // Where cheats came from: a file, or the arguments.
  struct Source {
    std::string file;
    converter::Origin::Kind kind;
    std::size_t first;  // its first cheat
  };
  std::vector<converter::Cheat> cheats;
  std::vector<Source> sources;
  const auto add = [&](converter::CheatFile&& file, std::string_view name,
                       converter::Origin::Kind kind) {
    sources.push_back({std::string(name), kind, cheats.size()});
    if (cheats.empty()) {
      cheats = std::move(file.cheats);
      return;
    }
    cheats.reserve(cheats.size() + file.cheats.size());
    for (converter::Cheat& cheat : file.cheats) {
      cheats.push_back(std::move(cheat));
    }
  };
  if (!options.items.empty()) {
    std::string list;
    for (const std::string_view item : options.items) {
      list += item;
      list += '\n';
    }
    converter::CheatFile file =
        converter::ReadCheats(converter::CheatFormat::kList, list);
    for (const converter::Problem& problem : file.problems) {
      converter.ReportProblem({}, problem, converter::Origin::Kind::kArgument);
    }
    add(std::move(file), {}, converter::Origin::Kind::kArgument);
  }
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty() && options.items.empty()) inputs.emplace_back("-");
  for (const std::string& name : inputs) {
    Input input(name);
    std::string bytes;
    if (auto file = ReadCheatFile(input, bytes, options.from, converter)) {
      add(std::move(*file), input.shownName(), converter::Origin::Kind::kLine);
    }
  }
  std::vector<converter::Problem> unheld;
  converter::WriteCheats(*options.to, cheats, converter.out(), unheld);
  for (const converter::Problem& problem : unheld) {
    std::size_t source = 0;
    while (source + 1 < sources.size() &&
           sources[source + 1].first <= problem.cheat) {
      ++source;
    }
    converter.ReportProblem(sources[source].file, problem,
                            sources[source].kind);
  }
}

// Writes `text` whole; false (with errno's message in `error`) on a failure.
bool WriteAll(int fd, std::string_view text, int& error) {
  Output output(fd);
  output.buffer() = text;
  output.Flush();
  error = output.error();
  return error == 0;
}

int WriteOrFail(std::string_view text, std::string_view what) {
  int error = 0;
  if (WriteAll(STDOUT_FILENO, text, error)) return kAllConverted;
  WriteAll(STDERR_FILENO,
           std::string(kProgram) + ": cannot write the " + std::string(what) +
               ": " + std::strerror(error) + "\n",
           error);
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int error = 0;
  if (const auto usageError = ParseOptions(argc, argv, options)) {
    WriteAll(STDERR_FILENO,
             std::string(kProgram) + ": " + *usageError +
                 "\nTry 'quorvel-codes --help'.\n",
             error);
    return kUsageError;
  }
  if (options.help) return WriteOrFail(HelpText(), "help");
  if (options.version) {
    return WriteOrFail(std::string(kProgram) + " " + QUORVEL_VERSION + "\n",
                       "version");
  }
  std::optional<converter::Cartridge> cartridge;
  if (options.romPath) {
    quorvel_codes::LoadedRom loaded =
        quorvel_codes::LoadRom(*options.romPath, options.rom);
    if (!loaded.cartridge) {
      WriteAll(STDERR_FILENO,
               std::string(kProgram) + ": " + loaded.refusal + "\n", error);
      return kUsageError;
    }
    cartridge = std::move(loaded.cartridge);
  }
  std::vector<converter::PatchCode> patchCodes;
  Converter converter(
      options.format, options.choice, cartridge ? &*cartridge : nullptr,
      options.rom.toEight ? converter::LookUpShows::kEightLetterCodes
                          : converter::LookUpShows::kOffsets,
      options.rom.patchPath ? &patchCodes : nullptr);
  if (options.to) {
    WriteCheatFiles(options, converter);
    return converter.Status();
  }
  for (std::size_t i = 0; i < options.items.size(); ++i) {
    const converter::Origin origin{
        converter::Origin::Kind::kArgument, i + 1, {}, {}};
    converter::ForEachItemInArgument(
        options.items[i], [&](std::string_view kept, std::size_t fullLength) {
          converter.Handle(kept, fullLength, origin);
        });
  }
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty() && options.items.empty()) inputs.emplace_back("-");
  for (const std::string& name : inputs) {
    if (converter.WriteFailed()) break;
    Input input(name);
    ConvertInput(input, options.from, converter);
  }
  if (options.rom.patchPath) {
    // The patch is written once every item is in, or not at all.
    const quorvel_codes::PatchResult patch = quorvel_codes::FinishPatch(
        *cartridge, patchCodes, converter.AnyRefused(), options.rom,
        options.format, converter);
    const int status = converter.Status();
    if (patch == quorvel_codes::PatchResult::kWriteFailed) return kUsageError;
    if (patch == quorvel_codes::PatchResult::kNotWritten) {
      return std::max(status, kSomeRefused);
    }
    return status;
  }
  return converter.Status();
}
