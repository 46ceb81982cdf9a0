// Where in PRG ROM a code can apply: the cartridge's windows worked out once,
// then, for each code, the offsets its window can show.
#include <algorithm>
#include <string>

#include "converter/private/hex.h"
#include "converter/rom/rom.h"

namespace converter {
namespace {

constexpr std::uint32_t kSlotBytes = 0x2000;  // the CPU's 8 KiB slots

// An unknown mapper is read as four switched 8 KiB windows: every bank of
// the smallest window any mapper here has, so no offset is missed.
Mapper UnknownMapper(unsigned number) {
  Mapper mapper;
  mapper.number = number;
  mapper.name = "unknown";
  mapper.bankSize = kSlotBytes;
  for (std::uint32_t first = 0x8000; first < 0x10000; first += kSlotBytes) {
    mapper.windows[mapper.windowCount++] = {first, kSlotBytes,
                                            WindowKind::kSwitched};
  }
  return mapper;
}

// "8 KiB", or "12 bytes" for a size that is no whole number of KiB.
std::string Size(std::uint64_t bytes) {
  return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KiB"
                           : std::to_string(bytes) + " bytes";
}

std::string Hex4(std::uint32_t address) {
  std::string digits;
  hex::AppendByte(digits, static_cast<unsigned char>(address >> 8));
  hex::AppendByte(digits, static_cast<unsigned char>(address));
  return digits;
}

// What the window can show: "any 8 KiB bank", "the last 16 KiB bank", "the
// last 24 KiB, in 8 KiB banks".
std::string Shows(const WindowPlan& plan) {
  const PrgWindow& window = plan.window;
  if (window.kind == WindowKind::kSwitched) {
    return "any " + Size(window.size) + " bank";
  }
  const std::string end =
      window.kind == WindowKind::kFixedFirst ? "the first " : "the last ";
  return window.size == plan.bankSize ? end + Size(window.size) + " bank"
                                      : end + Size(window.size) + ", in " +
                                            Size(plan.bankSize) + " banks";
}

std::string_view KindName(WindowKind kind) {
  switch (kind) {
    case WindowKind::kSwitched: return "switched";
    case WindowKind::kFixedFirst: return "fixed first";
    case WindowKind::kFixedLast: return "fixed last";
  }
  return "";
}

void Describe(const Cartridge& cartridge, WindowPlan& plan) {
  const Mapper& mapper = cartridge.mapper;
  const std::uint32_t last = plan.window.first + plan.window.size - 1;
  const std::uint64_t prgSize = cartridge.rom.layout.prgSize;
  const std::string submapper =
      mapper.submapper != 0 ? "." + std::to_string(mapper.submapper) : "";
  plan.line = "  rom mapper " + std::to_string(mapper.number) + submapper +
              " " + std::string(mapper.name) + ", window " +
              Hex4(plan.window.first) + "-" + Hex4(last) + ": " + Shows(plan);
  if (plan.mirrored) {
    plan.line += "; the " + Size(prgSize) + " of PRG ROM are mirrored in it";
  }
  if (!cartridge.knownMapper) {
    plan.line += " (a mapper the table does not know: read as 8 KiB banks)";
  }
  plan.line += '\n';

  std::string name;
  for (const char c : mapper.name) {
    if (c == '"' || c == '\\') name += '\\';
    name += c;
  }
  plan.json = ",\"mapper\":{\"number\":" + std::to_string(mapper.number) +
              (mapper.submapper != 0
                   ? ",\"submapper\":" + std::to_string(mapper.submapper)
                   : "") +
              ",\"name\":\"" + name +
              "\",\"known\":" + (cartridge.knownMapper ? "true" : "false") +
              "},\"window\":{\"first\":\"" + Hex4(plan.window.first) +
              "\",\"last\":\"" + Hex4(last) + "\",\"kind\":\"" +
              std::string(KindName(plan.window.kind)) +
              "\",\"size\":" + std::to_string(plan.window.size) +
              ",\"bank\":" + std::to_string(plan.bankSize) +
              ",\"mirrored\":" + (plan.mirrored ? "true" : "false") + "}";
}

// The byte of PRG ROM (counted from its start) that `address` reads in the
// fixed window, wrapped round a PRG ROM smaller than the window.
std::uint64_t FixedOffset(const PrgWindow& window, std::uint64_t inWindow,
                          std::uint64_t prgSize) {
  if (window.kind == WindowKind::kFixedFirst) return inWindow % prgSize;
  const std::uint64_t fromEnd = (window.size - inWindow) % prgSize;
  return fromEnd == 0 ? 0 : prgSize - fromEnd;
}

// The candidates of `address`, with `compare` (0-255) only those holding it.
void Collect(const Cartridge& cartridge, std::uint32_t address, int compare,
             RomLookUp& out) {
  address = 0x8000 | (address & 0x7FFF);
  const WindowPlan& plan =
      cartridge.windows[cartridge.windowOfSlot[(address >> 13) & 3]];
  out.window = &plan;
  out.hits.clear();
  out.picks.clear();
  const std::string_view prg = cartridge.rom.Prg();
  const std::uint64_t prgSize = prg.size();
  const std::uint64_t prgOffset = cartridge.rom.layout.prgOffset;
  const std::uint64_t inWindow = address - plan.window.first;
  if (plan.window.kind == WindowKind::kSwitched && !plan.mirrored) {
    // The hot loops: one candidate a bank.  Without a compare value every
    // candidate is kept; with one, few are.
    const std::uint64_t step = plan.window.size;
    std::uint64_t bank = 0;
    if (compare < 0) {
      out.hits.resize((prgSize - inWindow + step - 1) / step);
      RomHit* hit = out.hits.data();
      for (std::uint64_t at = inWindow; at < prgSize; at += step) {
        *hit++ = {prgOffset + at, bank++, static_cast<unsigned char>(prg[at])};
      }
      return;
    }
    for (std::uint64_t at = inWindow; at < prgSize; at += step, ++bank) {
      if (static_cast<unsigned char>(prg[at]) == compare) {
        out.hits.push_back(
            {prgOffset + at, bank, static_cast<unsigned char>(compare)});
      }
    }
    return;
  }
  const std::uint64_t inPrg = plan.window.kind == WindowKind::kSwitched
                                  ? inWindow % prgSize
                                  : FixedOffset(plan.window, inWindow, prgSize);
  const auto byte = static_cast<unsigned char>(prg[inPrg]);
  if (compare < 0 || byte == compare) {
    out.hits.push_back({prgOffset + inPrg, inPrg / plan.bankSize, byte});
  }
}

int CompareOf(const Conversion& conversion) {
  if (conversion.compare.empty()) return -1;
  int number = 0;
  for (const char c : conversion.compare.view()) {
    number = number * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return number;
}

// One pick for each distinct byte of the hits, which go in order of byte.
void Pick(const Conversion& conversion, RomLookUp& out) {
  std::stable_sort(
      out.hits.begin(), out.hits.end(),
      [](const RomHit& a, const RomHit& b) { return a.byte < b.byte; });
  Item eight;
  eight.kind = Item::Kind::kRaw;
  eight.address = conversion.address;
  eight.value = conversion.value;
  for (std::size_t i = 0; i < out.hits.size();) {
    std::size_t end = i + 1;
    while (end < out.hits.size() && out.hits[end].byte == out.hits[i].byte) {
      ++end;
    }
    std::string compare;
    hex::AppendByte(compare, out.hits[i].byte);
    eight.compare = ShortText(compare);
    out.picks.push_back({Convert(eight), i, end - i});
    i = end;
  }
}

}  // namespace

Cartridge MakeCartridge(Rom rom, std::string_view name) {
  Cartridge cartridge;
  cartridge.rom = std::move(rom);
  cartridge.name = std::string(name);
  const unsigned number = cartridge.rom.layout.mapper;
  if (const Mapper* row = FindMapper(number, cartridge.rom.layout.submapper)) {
    cartridge.mapper = *row;
    cartridge.knownMapper = true;
  } else {
    cartridge.mapper = UnknownMapper(number);
  }
  const std::uint64_t prgSize = cartridge.rom.layout.prgSize;
  for (const PrgWindow& window : cartridge.mapper.Windows()) {
    WindowPlan plan;
    plan.window = window;
    plan.bankSize = window.kind == WindowKind::kSwitched
                        ? window.size
                        : std::min(window.size, cartridge.mapper.bankSize);
    plan.mirrored = prgSize < window.size;
    Describe(cartridge, plan);
    for (std::uint32_t slot = 0; slot < window.size / kSlotBytes; ++slot) {
      cartridge.windowOfSlot[(window.first - 0x8000) / kSlotBytes + slot] =
          static_cast<std::uint8_t>(cartridge.windows.size());
    }
    cartridge.windows.push_back(std::move(plan));
  }
  return cartridge;
}

std::uint32_t CpuAddress(const Conversion& conversion) {
  std::uint32_t number = 0;
  for (const char c : conversion.address.view()) {
    number = number * 16 +
             static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return number;
}

void FindCandidates(const Cartridge& cartridge, std::uint32_t address,
                    RomLookUp& out) {
  out.shows = LookUpShows::kOffsets;
  Collect(cartridge, address, -1, out);
}

void LookUp(const Cartridge& cartridge, const Conversion& conversion,
            LookUpShows shows, RomLookUp& out) {
  const int compare = CompareOf(conversion);
  out.shows = compare < 0 ? shows : LookUpShows::kOffsets;
  Collect(cartridge, CpuAddress(conversion), compare, out);
  if (out.shows == LookUpShows::kEightLetterCodes) Pick(conversion, out);
}

}  // namespace converter
