// The mapper table: for each cartridge board the look-up knows, which bytes
// of PRG ROM each CPU window can show.
//
// A window is switched when some mode of the mapper lets a game put any bank
// of the window's size there; a window is fixed when every mode shows the
// same bytes there (UxROM's C000-FFFF is always the last 16 KiB).  MMC1 can
// fix either half, but in another mode switches it, so both halves count as
// switched; MMC3 can swap 8000 and C000, so only E000-FFFF is fixed.
#include <algorithm>

#include "converter/rom/rom.h"

namespace converter {
namespace {

constexpr std::uint32_t k8K = 0x2000;
constexpr std::uint32_t k16K = 0x4000;
constexpr std::uint32_t k24K = 0x6000;
constexpr std::uint32_t k32K = 0x8000;

constexpr PrgWindow Switched(std::uint32_t first, std::uint32_t size) {
  return {first, size, WindowKind::kSwitched};
}
constexpr PrgWindow FixedFirst(std::uint32_t first, std::uint32_t size) {
  return {first, size, WindowKind::kFixedFirst};
}
constexpr PrgWindow FixedLast(std::uint32_t first, std::uint32_t size) {
  return {first, size, WindowKind::kFixedLast};
}

constexpr Mapper Row(unsigned number, std::string_view name,
                     std::initializer_list<PrgWindow> windows) {
  Mapper mapper;
  mapper.number = number;
  mapper.name = name;
  mapper.bankSize = k32K;
  for (const PrgWindow& window : windows) {
    mapper.windows[mapper.windowCount++] = window;
    if (window.kind == WindowKind::kSwitched) {
      mapper.bankSize = std::min(mapper.bankSize, window.size);
    }
  }
  return mapper;
}

// One 32 KiB window that nothing switches.
constexpr std::initializer_list<PrgWindow> kNoBanking = {
    FixedFirst(0x8000, k32K)};
// One switched 32 KiB window.
constexpr std::initializer_list<PrgWindow> k32KBanks = {Switched(0x8000, k32K)};
// A switched 16 KiB window at 8000 and the last 16 KiB at C000 (UxROM).
constexpr std::initializer_list<PrgWindow> k16KAndLast = {
    Switched(0x8000, k16K), FixedLast(0xC000, k16K)};
// Three switched 8 KiB windows and the last 8 KiB at E000 (MMC3 and many).
constexpr std::initializer_list<PrgWindow> k8KAndLast = {
    Switched(0x8000, k8K), Switched(0xA000, k8K), Switched(0xC000, k8K),
    FixedLast(0xE000, k8K)};
// Two switched 8 KiB windows and the last 16 KiB at C000.
constexpr std::initializer_list<PrgWindow> k8KAndLast16K = {
    Switched(0x8000, k8K), Switched(0xA000, k8K), FixedLast(0xC000, k16K)};

// By number; FindMapper searches it by halves.
constexpr std::array kMappers = {
    Row(0, "NROM", kNoBanking),
    Row(1, "MMC1", {Switched(0x8000, k16K), Switched(0xC000, k16K)}),
    Row(2, "UxROM", k16KAndLast),
    Row(3, "CNROM", kNoBanking),
    Row(4, "MMC3", k8KAndLast),
    Row(5, "MMC5",
        {Switched(0x8000, k8K), Switched(0xA000, k8K), Switched(0xC000, k8K),
         Switched(0xE000, k8K)}),
    Row(7, "AxROM", k32KBanks),
    Row(9, "MMC2", {Switched(0x8000, k8K), FixedLast(0xA000, k24K)}),
    Row(10, "MMC4", k16KAndLast),
    Row(11, "Color Dreams", k32KBanks),
    Row(19, "Namco 163", k8KAndLast),
    Row(21, "VRC4", k8KAndLast),
    Row(22, "VRC2", k8KAndLast16K),
    Row(23, "VRC2/VRC4", k8KAndLast),
    Row(24, "VRC6",
        {Switched(0x8000, k16K), Switched(0xC000, k8K),
         FixedLast(0xE000, k8K)}),
    Row(25, "VRC2/VRC4", k8KAndLast),
    Row(26, "VRC6",
        {Switched(0x8000, k16K), Switched(0xC000, k8K),
         FixedLast(0xE000, k8K)}),
    Row(34, "BNROM/NINA-001", k32KBanks),
    Row(66, "GxROM", k32KBanks),
    Row(69, "FME-7", k8KAndLast),
    Row(71, "Camerica", k16KAndLast),
    Row(180, "UNROM (fixed first bank)",
        {FixedFirst(0x8000, k16K), Switched(0xC000, k16K)}),
    Row(206, "Namco 108", k8KAndLast16K),
};

// Every row's windows cover 8000-FFFF in order, each on an 8 KiB boundary.
constexpr bool CoversTheCpuWindow(const Mapper& mapper) {
  std::uint32_t next = 0x8000;
  for (const PrgWindow& window : mapper.Windows()) {
    if (window.first != next || window.size % k8K != 0) return false;
    next += window.size;
  }
  return next == 0x10000;
}

constexpr bool TableIsGood() {
  for (std::size_t i = 0; i < kMappers.size(); ++i) {
    if (!CoversTheCpuWindow(kMappers[i])) return false;
    if (i > 0 && kMappers[i - 1].number >= kMappers[i].number) return false;
  }
  return true;
}
static_assert(TableIsGood(), "mapper rows must cover 8000-FFFF, by number");

// NES 2.0 submappers whose PRG ROM windows differ from their mapper's row:
// MMC1's SEROM, SHROM and SH1ROM boards (submapper 5) wire PRG ROM as one
// fixed 32 KiB bank, whatever the banking registers say.
constexpr Mapper Variant(Mapper mapper, unsigned submapper) {
  mapper.submapper = submapper;
  return mapper;
}
constexpr std::array kSubmappers = {
    Variant(Row(1, "MMC1 SEROM/SHROM", kNoBanking), 5),
};

constexpr bool SubmappersAreGood() {
  for (const Mapper& variant : kSubmappers) {
    if (!CoversTheCpuWindow(variant) || variant.submapper == 0) return false;
  }
  return true;
}
static_assert(SubmappersAreGood(),
              "submapper rows must cover 8000-FFFF and name their submapper");

}  // namespace

std::span<const Mapper> KnownMappers() { return kMappers; }

const Mapper* FindMapper(unsigned number, unsigned submapper) {
  for (const Mapper& variant : kSubmappers) {
    if (variant.number == number && variant.submapper == submapper) {
      return &variant;
    }
  }
  const auto row = std::lower_bound(
      kMappers.begin(), kMappers.end(), number,
      [](const Mapper& mapper, unsigned n) { return mapper.number < n; });
  return row != kMappers.end() && row->number == number ? &*row : nullptr;
}

}  // namespace converter
