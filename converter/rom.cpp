// Reading the PRG ROM of an iNES or NES 2.0 file and finding where in it a
// code can apply.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "converter/converter.h"

namespace converter {
namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::uint64_t kTrainerBytes = 512;
constexpr std::uint64_t kPrgUnit = 16384;   // PRG ROM size unit of the header
constexpr std::uint64_t kBankBytes = 8192;  // the cartridge window of a code
// The largest PRG ROM the exponent form of a NES 2.0 header may announce
// here; anything larger cannot be a real file's.
constexpr unsigned kMaxExponent = 40;

// An open file descriptor, closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Appends up to `count` bytes; returns false with errno set on a read error.
// Stops early at the end of the file.
bool ReadUpTo(int fd, std::string& out, std::uint64_t count) {
  char buffer[65536];
  while (count > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof buffer));
    const ssize_t got = ::read(fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    out.append(buffer, static_cast<std::size_t>(got));
    count -= static_cast<std::uint64_t>(got);
  }
  return true;
}

std::uint64_t HexNumber(std::string_view digits) {
  std::uint64_t number = 0;
  for (const char c : digits) {
    number = number * 16 +
             static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return number;
}

}  // namespace

RomHeader ReadRomHeader(std::string_view header) {
  RomHeader result;
  if (header.size() < kHeaderBytes || !header.starts_with("NES\x1A")) {
    result.refusal = "not an iNES or NES 2.0 file";
    return result;
  }
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(header[i]);
  };
  const bool nes2 = (byte(7) & 0x0C) == 0x08;
  const unsigned sizeHigh = nes2 ? (byte(9) & 0x0F) : 0;
  std::uint64_t prgSize = 0;
  if (sizeHigh == 0x0F) {
    // Exponent form: byte 4 is EEEEEEMM, the size 2^E * (2 * MM + 1).
    const unsigned exponent = byte(4) >> 2;
    if (exponent > kMaxExponent) {
      result.refusal = "the header announces an impossibly large PRG ROM";
      return result;
    }
    prgSize = (std::uint64_t{1} << exponent) * ((byte(4) & 3u) * 2 + 1);
  } else {
    prgSize = ((std::uint64_t{sizeHigh} << 8) | byte(4)) * kPrgUnit;
  }
  if (prgSize == 0) {
    result.refusal = "the header announces no PRG ROM";
    return result;
  }
  const bool trainer = (byte(6) & 0x04) != 0;
  result.layout =
      RomLayout{kHeaderBytes + (trainer ? kTrainerBytes : 0), prgSize};
  return result;
}

RomFile ReadRomFile(const std::string& path) {
  RomFile result;
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const auto fail = [&](std::string reason) {
    result.refusal = path + ": " + reason;
    return result;
  };
  if (file.get() < 0) return fail(std::strerror(errno));
  std::string header;
  if (!ReadUpTo(file.get(), header, kHeaderBytes)) {
    return fail(std::strerror(errno));
  }
  RomHeader parsed = ReadRomHeader(header);
  if (!parsed.layout) return fail(parsed.refusal);
  const RomLayout layout = *parsed.layout;
  std::string skipped;
  if (!ReadUpTo(file.get(), skipped, layout.prgOffset - kHeaderBytes)) {
    return fail(std::strerror(errno));
  }
  Rom rom{layout, {}};
  // Grown as the bytes arrive, so that a header announcing more than the
  // file holds costs no more memory than the file.  A file that really holds
  // more than memory does is refused like any other it cannot read.
  try {
    if (skipped.size() == layout.prgOffset - kHeaderBytes &&
        !ReadUpTo(file.get(), rom.prg, layout.prgSize)) {
      return fail(std::strerror(errno));
    }
  } catch (const std::bad_alloc&) {
    rom.prg = std::string();
    return fail("the PRG ROM (" + std::to_string(layout.prgSize) +
                " bytes) does not fit in memory");
  }
  if (rom.prg.size() < layout.prgSize) {
    return fail("the PRG ROM is shorter than the header says (" +
                std::to_string(rom.prg.size()) + " of " +
                std::to_string(layout.prgSize) + " bytes)");
  }
  result.rom = std::move(rom);
  return result;
}

std::vector<RomHit> FindInRom(const Rom& rom, const Conversion& conversion) {
  const std::uint64_t inBank =
      HexNumber(conversion.address.view()) % kBankBytes;
  const bool compares = !conversion.compare.empty();
  const auto compare =
      static_cast<unsigned char>(HexNumber(conversion.compare.view()));
  std::vector<RomHit> hits;
  for (std::uint64_t bank = 0; bank * kBankBytes + inBank < rom.prg.size();
       ++bank) {
    const std::uint64_t inPrg = bank * kBankBytes + inBank;
    const auto byte = static_cast<unsigned char>(rom.prg[inPrg]);
    if (compares && byte != compare) continue;
    hits.push_back({rom.layout.prgOffset + inPrg, bank, byte});
  }
  return hits;
}

}  // namespace converter
