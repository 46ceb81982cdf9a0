// Items of other systems than the NES Game Genie, and the NES Pro Action
// Rocky: choosing the row of the systems table that reads an item, and
// converting an item through its row.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "codes/systems/systems.h"
#include "converter/converter.h"
#include "converter/private/consoles.h"
#include "converter/private/item_checks.h"
#include "converter/private/raw_form.h"

namespace converter {
namespace {

namespace systems = codes::systems;
using systems::Kind;
using systems::System;

const systems::Format& RowOf(System system, Kind kind = Kind::kGameGenie) {
  return *systems::FindFormat(system, kind);
}

// A raw form holds a ':' (a missing value is refused as a NES raw code's
// is) or a '?', or starts with '$'; everything else is a code.  A '0x'
// prefix alone does not say raw: Genesis codes may start with 0X.
bool LooksRaw(std::string_view text) {
  return text.find_first_of(":?") != std::string_view::npos ||
         text.starts_with('$');
}

std::string_view WithoutQuotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// The fields of a raw form ADDRESS[?COMPARE]:VALUE as the rows write it.
void SplitRaw(std::string_view raw, ShortText& address, ShortText& value,
              ShortText& compare) {
  const std::size_t colon = raw.find(':');
  const std::size_t question = raw.find('?');
  address = ShortText(raw.substr(0, std::min(colon, question)));
  value = ShortText(raw.substr(colon + 1));
  compare = question == std::string_view::npos
                ? ShortText()
                : ShortText(raw.substr(question + 1, colon - question - 1));
}

// The NES Game Genie's row, looked up once: it is every NES item's way.
const systems::Format* NesRow() {
  static const systems::Format* const nes = &RowOf(System::kNes);
  return nes;
}

constexpr bool HasConversion(Item::Kind kind) {
  return kind == Item::Kind::kCode || kind == Item::Kind::kRaw;
}

// How refusals end: with the reason alone, or with the command line's hint
// of the option that would read the item (--kind=rocky for 8 hex digits,
// --system for a shape of several systems).
enum class Hints { kNone, kCommandLine };

// A checked item that has no conversion, refused.
void RefuseAsNes(Parsed& parsed, std::string_view text, std::size_t fullLength,
                 Hints hints) {
  if (!parsed.item) return;
  const std::string reason =
      parsed.item->kind == Item::Kind::kRocky && hints == Hints::kCommandLine
          ? std::string(kRockyCode) +
                ": say --kind=rocky to read Pro Action Rocky codes"
          : WhyNotConverted(*parsed.item);
  parsed = RefuseItem(text, fullLength, reason);
}

// The item the NES Game Genie way, as ParseItem reads it, knowing its row.
Parsed ReadAsNes(std::string_view text, std::size_t fullLength, Hints hints) {
  Parsed parsed = CheckItem(text, fullLength);
  if (parsed.item && HasConversion(parsed.item->kind)) {
    parsed.item->row = NesRow();
  } else {
    RefuseAsNes(parsed, text, fullLength, hints);
  }
  return parsed;
}

// A Pro Action Rocky raw form below 8000 is a RAM code, as a NES one is:
// the device, too, changes only what the cartridge gives the CPU.
std::string RockyRamReason(std::string_view raw) {
  const Parsed nes = CheckItem(raw);
  if (!nes.item || nes.item->kind != Item::Kind::kRam) return {};
  return RamCodeReason(nes.item->address.view(), "Pro Action Rocky");
}

// The item read by `row`, as a code or as a raw form.
Parsed ReadByRow(std::string_view text, std::size_t fullLength,
                 const systems::Format& row, bool alsoGameGear = false) {
  const std::string_view inner = WithoutQuotes(text);
  // Empty and over-long items are refused as every item is.
  if (inner.empty() || fullLength > kMaxItemBytes ||
      text.size() > kMaxItemBytes) {
    return CheckItem(text, fullLength);
  }
  Parsed parsed;
  Item& item = parsed.item.emplace();
  item.row = &row;
  item.ofAnotherRow = true;
  item.alsoGameGear = alsoGameGear;
  if (LooksRaw(inner)) {
    const systems::RawRead raw = row.readRaw(inner);
    if (!raw.patch) return RefuseItem(text, fullLength, raw.refusal);
    if (row.kind == Kind::kProActionRocky) {
      const std::string ram = RockyRamReason(inner);
      if (!ram.empty()) return RefuseItem(text, fullLength, ram);
    }
    const systems::Encoded encoded = row.encode(*raw.patch);
    if (encoded.code.empty()) {
      return RefuseItem(text, fullLength, encoded.refusal);
    }
    item.kind = Item::Kind::kRaw;
    SplitRaw(row.writeRaw(*raw.patch), item.address, item.value, item.compare);
    return parsed;
  }
  const systems::Decoded decoded = row.decode(inner);
  if (!decoded.patch) return RefuseItem(text, fullLength, decoded.refusal);
  item.kind = Item::Kind::kCode;
  item.code = ShortCode(decoded.code);
  return parsed;
}

// An item of another system than the NES by its shape, or the refusal of
// its shape; nothing where it has no other system's shape.
std::optional<Parsed> ReadByOtherShape(std::string_view text,
                                       std::size_t fullLength, Hints hints) {
  const std::string_view inner = WithoutQuotes(text);
  // Every other system's shape has a dash.
  if (fullLength != text.size() || text.size() > kMaxItemBytes ||
      inner.find('-') == std::string_view::npos) {
    return std::nullopt;
  }
  const systems::SystemSet shapes = systems::SystemsOfShape(inner);
  if (shapes.empty() || shapes.Has(System::kNes)) return std::nullopt;
  if (shapes.size() == 2 && shapes.Has(System::kGameBoy) &&
      shapes.Has(System::kGameGear)) {
    // One layout: where the Game Boy takes the code both read it alike;
    // past the Game Boy's ROM only the Game Gear does.
    const systems::Format& gameBoy = RowOf(System::kGameBoy);
    if (gameBoy.decode(inner).patch) {
      return ReadByRow(text, fullLength, gameBoy, true);
    }
    return ReadByRow(text, fullLength, RowOf(System::kGameGear));
  }
  if (shapes.size() > 1) {
    return RefuseItem(
        text, fullLength,
        "its shape fits " + systems::ListNames(shapes) +
            (hints == Hints::kCommandLine ? " codes: say which with --system"
                                          : " codes"));
  }
  for (const systems::Format& row : systems::Formats()) {
    if (row.kind == Kind::kGameGenie && shapes.Has(row.system)) {
      return ReadByRow(text, fullLength, row);
    }
  }
  return std::nullopt;
}

// An item whose system was not said: a NES item stays one, whatever other
// shape it has; an item that the NES refuses may be another system's by its
// shape.
Parsed ReadByShape(std::string_view text, std::size_t fullLength, Hints hints) {
  Parsed parsed = CheckItem(text, fullLength);
  if (parsed.item && HasConversion(parsed.item->kind)) {
    parsed.item->row = NesRow();
  } else if (std::optional<Parsed> other =
                 ReadByOtherShape(text, fullLength, hints)) {
    parsed = std::move(*other);
  } else {
    RefuseAsNes(parsed, text, fullLength, hints);
  }
  return parsed;
}

Parsed Read(std::string_view text, std::size_t fullLength,
            const SystemChoice& choice, Hints hints) {
  if (choice.kind == Kind::kProActionRocky) {
    return ReadByRow(text, fullLength,
                     RowOf(System::kNes, Kind::kProActionRocky));
  }
  if (!choice.system) return ReadByShape(text, fullLength, hints);
  if (*choice.system == System::kNes) return ReadAsNes(text, fullLength, hints);
  return ReadByRow(text, fullLength, RowOf(*choice.system));
}

}  // namespace

Parsed ReadItem(std::string_view text, std::size_t fullLength,
                const SystemChoice& choice) {
  return Read(text, fullLength, choice, Hints::kNone);
}

Parsed ParseItem(std::string_view text, std::size_t fullLength,
                 const SystemChoice& choice) {
  return Read(text, fullLength, choice, Hints::kCommandLine);
}

std::string_view SystemOf(const Item& item) {
  if (item.alsoGameGear) return "gb/gg";
  return item.row != nullptr ? item.row->systemName : std::string_view();
}

Conversion ConvertByRow(const Item& item, Needs needs) {
  // The row reads the item's normalised form again, as it read the typed
  // one.
  const systems::Format& row = *item.row;
  systems::Patch patch;
  Conversion conversion;
  if (item.kind == Item::Kind::kCode) {
    const systems::Decoded decoded = row.decode(item.code.view());
    patch = *decoded.patch;
    conversion.canonical = decoded.canonical;
  } else {
    std::string raw;
    StringOut out{raw};
    AddRawForm(out, item.address, item.value, item.compare);
    patch = *row.readRaw(raw).patch;
  }
  SplitRaw(row.writeRaw(patch), conversion.address, conversion.value,
           conversion.compare);
  if (item.kind != Item::Kind::kCode || needs == Needs::kEverything) {
    conversion.code = ShortCode(row.encode(patch).code);
  }
  return conversion;
}

}  // namespace converter
