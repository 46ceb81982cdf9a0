// The converter's ROM part: an iNES or NES 2.0 file read from bytes, the
// cartridge its mapper makes of it, where in PRG ROM a code can apply, the
// eight-letter codes that pick one of those places, and patches (IPS, BPS or
// the patched file) that make codes permanent.
//
// Everything here works on bytes in memory; only the program opens files, and
// hands them over through a RomSource.  A web page gives the file's bytes to
// ReadRomBytes and calls the same functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/converter.h"

namespace converter {

// ---------------------------------------------------------------------------
// The header

enum class HeaderFormat {
  kINes,
  kArchaicINes,  // junk in bytes 7-15: only the low nibble of the mapper
  kNes2,
};

// The layout of an iNES or NES 2.0 file, from its 16-byte header.
struct RomLayout {
  std::uint64_t prgOffset = 0;  // 16, or 528 with a trainer
  std::uint64_t prgSize = 0;    // bytes of PRG ROM the header announces
  unsigned mapper = 0;
  unsigned submapper = 0;  // NES 2.0 only
  HeaderFormat format = HeaderFormat::kINes;
};

// Reads the header; an empty result with `refusal` set where the bytes are
// not an iNES or NES 2.0 header or announce no PRG ROM.
struct RomHeader {
  std::optional<RomLayout> layout;
  std::string refusal;
};
RomHeader ReadRomHeader(std::string_view header);

// ---------------------------------------------------------------------------
// Mappers: which bytes of PRG ROM each CPU window can show

enum class WindowKind {
  kSwitched,    // any bank of its size
  kFixedFirst,  // always the first bytes of PRG ROM
  kFixedLast,   // always the last bytes of PRG ROM
};

// One CPU window of PRG ROM.  The windows of a mapper cover 8000-FFFF.
struct PrgWindow {
  std::uint32_t first = 0x8000;  // CPU address of its first byte
  std::uint32_t size = 0x2000;   // bytes
  WindowKind kind = WindowKind::kSwitched;
};

// A row of the mapper table.  `bankSize` is the smallest switchable window,
// the unit of bank numbers in a fixed window (32 KiB where nothing switches).
struct Mapper {
  unsigned number = 0;
  unsigned submapper = 0;  // a NES 2.0 variant's, else 0
  std::string_view name;
  std::uint32_t bankSize = 0x2000;
  std::array<PrgWindow, 4> windows{};
  std::size_t windowCount = 0;

  constexpr std::span<const PrgWindow> Windows() const {
    return {windows.data(), windowCount};
  }
};

// Every mapper the look-up knows, by number.
std::span<const Mapper> KnownMappers();
// The row of `number`, or nothing for a mapper the table does not hold.
// A NES 2.0 submapper whose boards bank PRG ROM otherwise than the mapper's
// row says has a row of its own; any other submapper takes the mapper's.
const Mapper* FindMapper(unsigned number, unsigned submapper = 0);

// ---------------------------------------------------------------------------
// Reading a ROM

// The bytes read of a ROM file: its PRG ROM alone (for look-ups), or the
// whole file (for patches, whose offsets count the whole file).
enum class RomPart { kPrgRom, kWholeFile };

struct Rom {
  RomLayout layout;
  std::string bytes;  // PRG ROM, or the whole file
  bool wholeFile = false;

  std::string_view Prg() const {
    const std::string_view all = bytes;
    return wholeFile ? all.substr(layout.prgOffset, layout.prgSize) : all;
  }
};

// Where a ROM's bytes come from: a file the program opened, or bytes held in
// memory.  Size() is the whole file's size where it is known before reading
// (a regular file), so that a header announcing more than the file holds is
// refused before anything is read.
class RomSource {
 public:
  struct Piece {
    std::size_t count = 0;  // bytes read; 0 at the end of the file
    std::string error;      // what went wrong, or empty
  };
  virtual std::optional<std::uint64_t> Size() = 0;
  // Reads at most `count` bytes into `into`.
  virtual Piece Read(char* into, std::size_t count) = 0;

 protected:
  ~RomSource() = default;
};

// Either a ROM or the reason it cannot be read, a message that starts with
// the file's name, e.g. "game.nes: not an iNES or NES 2.0 file".
struct RomFile {
  std::optional<Rom> rom;
  std::string refusal;
};

// Reads the header, checks its sizes against the file's size where that is
// known, then reads only `part`.
RomFile ReadRom(RomSource& source, std::string_view name, RomPart part);
// The same, from bytes in memory.
RomFile ReadRomBytes(std::string_view file, std::string_view name,
                     RomPart part);

// ---------------------------------------------------------------------------
// The cartridge: a ROM with its mapper's windows worked out once

// One window of a cartridge, as look-ups use and name it.
struct WindowPlan {
  PrgWindow window;
  std::uint64_t bankSize = 0;  // the unit of bank numbers in this window
  bool mirrored = false;       // the PRG ROM is smaller than the window
  std::string line;            // "  rom mapper 4 MMC3, window 8000-9FFF: ..."
  std::string json;            // ,"mapper":{...},"window":{...}
};

struct Cartridge {
  Rom rom;
  std::string name;  // the file's name, as messages give it
  Mapper mapper;     // the table's row, or 8 KiB banks for an unknown one
  bool knownMapper = false;
  std::vector<WindowPlan> windows;
  std::array<std::uint8_t, 4> windowOfSlot{};  // window of each 8 KiB slot
};

Cartridge MakeCartridge(Rom rom, std::string_view name);

// ---------------------------------------------------------------------------
// Look-ups

// One file offset of PRG ROM where a code can apply, and the byte there.
// `bank` counts in the window's bank size.
struct RomHit {
  std::uint64_t offset = 0;
  std::uint64_t bank = 0;
  unsigned char byte = 0;
  bool operator==(const RomHit&) const = default;
};

// An eight-letter code that picks the hits holding its compare value.
struct EightLetterPick {
  Conversion code;        // the code, with its compare value
  std::size_t first = 0;  // its hits: RomLookUp::hits[first, first + count)
  std::size_t count = 0;
};

// What a look-up shows: the offsets a code applies at, or for a code
// without a compare value, the eight-letter codes that narrow it down.
enum class LookUpShows { kOffsets, kEightLetterCodes };

// What one look-up used and found.
struct RomLookUp {
  const WindowPlan* window = nullptr;
  LookUpShows shows = LookUpShows::kOffsets;
  std::vector<RomHit> hits;  // by offset; by byte, then offset, with picks
  std::vector<EightLetterPick> picks;
};

// The CPU address 8000-FFFF of a conversion, as a number.
std::uint32_t CpuAddress(const Conversion& conversion);

// Every offset the window holding `address` can show, whatever the byte.
void FindCandidates(const Cartridge& cartridge, std::uint32_t address,
                    RomLookUp& out);

// Fills `out` (its storage is reused): the candidates of the code's address,
// with a compare value only those whose byte equals it.  With
// kEightLetterCodes, a code without a compare value gets one pick for each
// distinct byte of its candidates; a code with one shows its offsets.
void LookUp(const Cartridge& cartridge, const Conversion& conversion,
            LookUpShows shows, RomLookUp& out);

// The look-up as the line format writes it under the item's line: the
// mapper and window, then one line per hit or per pick.
void AppendLookUpLines(std::string& out, const RomLookUp& lookUp);
// The look-up as JSON members after the item's own: "mapper", "window" and
// "rom" (the hits) or "eight" (the picks).
void AppendLookUpJson(std::string& out, const RomLookUp& lookUp);

// ---------------------------------------------------------------------------
// Patches

// One code to write into the ROM: the item as the item reader gave it.
struct PatchCode {
  std::string typed;  // as typed, for messages
  Item item;
  Origin origin;
};

struct PatchOptions {
  // A six-letter code with several candidates writes every one, as the
  // device itself changes every bank, instead of being refused.
  bool everyCandidate = false;
};

// Why a code was not applied.
enum class PatchRefusal {
  kNone,
  kNoRomAddress,       // below 8000: RAM, not ROM
  kNoCompareMatch,     // no candidate holds the compare value
  kSeveralCandidates,  // a six-letter code that could mean several banks
  kConflict,           // another code writes another value at an offset
};

// What became of one code: the offsets it writes (or, refused for several
// candidates, those it could mean), or why it was refused.
struct CodeOutcome {
  Conversion conversion;
  RomLookUp lookUp;
  PatchRefusal why = PatchRefusal::kNone;
  std::string refusal;  // the message, starting with the code as typed
};

// One byte to write: a whole-file offset and its new value.
struct PatchWrite {
  std::uint64_t offset = 0;
  unsigned char value = 0;
  bool operator==(const PatchWrite&) const = default;
};

struct PatchPlan {
  std::vector<CodeOutcome> codes;  // one per code, in order
  std::vector<PatchWrite> writes;  // bytes that change, by offset, each once
  bool refused = false;            // some code was refused: write nothing

  std::size_t RefusedCount() const;
};

// Applies the codes in order.  Compare values are checked against the ROM as
// it was read, as the device checks them against the cartridge.
PatchPlan PlanPatch(const Cartridge& cartridge,
                    std::span<const PatchCode> codes,
                    const PatchOptions& options);

enum class PatchFormat { kIps, kBps, kRom };

// "ips", "bps" or "rom".
std::optional<PatchFormat> ParsePatchFormat(std::string_view name);
// The format a file name's extension asks for: .ips, .bps, or .nes for the
// patched ROM (either case); nothing for any other name.
std::optional<PatchFormat> PatchFormatOfName(std::string_view path);

// The bytes of a patch file, or why it cannot be written.
struct PatchFile {
  std::optional<std::string> bytes;
  std::string refusal;
};

// `source` is the whole ROM file; `writes` are by offset, each once.
PatchFile WriteIps(std::string_view source, std::span<const PatchWrite> writes);
PatchFile WriteBps(std::string_view source, std::span<const PatchWrite> writes);
std::string PatchedRom(std::string_view source,
                       std::span<const PatchWrite> writes);

// The file of a plan that refused nothing, from a cartridge read whole.
PatchFile MakePatchFile(const Cartridge& cartridge, const PatchPlan& plan,
                        PatchFormat format);

// CRC-32 (the one of zip, PNG and BPS) of `bytes`; given the CRC of the
// bytes before them, that of the bytes before and `bytes` together.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t before = 0);

}  // namespace converter
