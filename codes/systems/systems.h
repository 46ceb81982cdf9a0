// Cheat codes of several consoles: one table with a row for each code
// format (a system and a kind of code), and the shapes that tell from a
// code's text which systems it could belong to.
//
// Each row reads a code into the patch it makes (address, value and an
// optional compare value) or says why it refuses the code, writes a patch as
// a code, and reads and writes the patch's raw form.  Refusals are short
// reasons without the code itself, e.g.
//   'O' (character 3) is not a Genesis Game Genie character
//   (ABCDEFGHJKLMNPRSTVWXYZ0123456789: no I, O, Q or U)
//
//   system   kind   code                 raw form
//   nes      genie  SXIOPO, ZEXPYGLA     91D9:AD, 94A7?03:02 (CPU address)
//   nes      rocky  15C90F12             B606?DE:BD (CPU address)
//   snes     genie  C2AC-346F            80C7AA:AD
//   genesis  genie  SCRA-BJX0            009C76:5478
//   gb, gg   genie  068-5FF-E66          085F?03:06, or 01B9:0A
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace codes::systems {

enum class System : unsigned char {
  kNes,
  kSnes,
  kGenesis,
  kGameBoy,
  kGameGear
};
inline constexpr std::size_t kSystemCount = 5;

enum class Kind : unsigned char { kGameGenie, kProActionRocky };

// What a code does: the cartridge reads `value` at `address` instead of the
// byte there, and with a compare value only where that byte equals it.
// Values are 8 bits wide, 16 on the Genesis.
struct Patch {
  std::uint32_t address = 0;
  std::uint16_t value = 0;
  std::optional<std::uint8_t> compare;
  bool operator==(const Patch&) const = default;
};

// A code read from its text: the patch, or the reason it was refused.
struct Decoded {
  std::optional<Patch> patch;
  // The code as its format writes it: upper case, dashes where the format
  // prints them (SXIOPO, C2AC-346F, 068-5FF-E66).
  std::string code;
  // Whether writing the patch gives this code again.  A code may hold bits
  // that the device does not read (the NES letter 3 flag, the Game Boy's
  // digit 8, the Rocky's last bit); they make other codes of the same patch.
  bool canonical = true;
  std::string refusal;
};

// A raw form read from its text (AAAAAA:VV and the like).
struct RawRead {
  std::optional<Patch> patch;
  std::string refusal;
};

// A patch written as a code, or the reason it cannot be.
struct Encoded {
  std::string code;
  std::string refusal;
};

// One code format.  Every function takes any text and refuses what does not
// fit; none throws.
struct Format {
  System system;
  Kind kind;
  std::string_view systemName;  // "nes", "snes", "genesis", "gb", "gg"
  std::string_view kindName;    // "genie", "rocky"
  std::string_view title;       // "SNES Game Genie"
  // What its codes and raw forms look like, in one line for a help text:
  // "DDAA-AAAA of DF4709156BC8A23E, raw AAAAAA:VV".
  std::string_view summary;
  // Whether the text has the shape that this format's codes are known by;
  // nullptr where a code of the format is never guessed from its shape.
  bool (*hasShape)(std::string_view text);
  Decoded (*decode)(std::string_view code);
  Encoded (*encode)(const Patch& patch);
  RawRead (*readRaw)(std::string_view raw);
  std::string (*writeRaw)(const Patch& patch);
};

// The table, one row per format, NES first.
std::span<const Format> Formats();

// The row of a system's kind of code, or nullptr where it has none (only the
// NES has Pro Action Rocky codes).
const Format* FindFormat(System system, Kind kind = Kind::kGameGenie);

std::string_view NameOf(System system);
std::optional<System> ParseSystem(std::string_view name);
std::string_view NameOf(Kind kind);
std::optional<Kind> ParseKind(std::string_view name);

// A set of systems.
class SystemSet {
 public:
  constexpr void Add(System system) { bits_ |= Bit(system); }
  constexpr bool Has(System system) const { return (bits_ & Bit(system)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr std::size_t size() const {
    std::size_t count = 0;
    for (unsigned bits = bits_; bits != 0; bits &= bits - 1) ++count;
    return count;
  }
  constexpr bool operator==(const SystemSet&) const = default;

 private:
  static constexpr unsigned Bit(System system) {
    return 1u << static_cast<unsigned>(system);
  }
  unsigned char bits_ = 0;
};

// The systems whose code shape the text has:
//   nes      6 or 8 code letters, '-' allowed between letters
//   snes     XXXX-XXXX of hex digits
//   genesis  XXXX-XXXX of the Genesis alphabet
//   gb, gg   XXX-XXX or XXX-XXX-XXX of hex digits
// in either case.  Every SNES shape is also a Genesis one (hex digits are in
// both alphabets), and ZEXP-YGLA is a NES and a Genesis shape: such a code
// needs its system said.  Raw forms have no shape here, and Pro Action Rocky
// codes (eight hex digits) none at all.
SystemSet SystemsOfShape(std::string_view text);

// The systems' names in table order, "nes or genesis", "snes, genesis or gb".
std::string ListNames(SystemSet systems);

// A raw form's fields as every row reads them, before a row checks them
// against its system: ADDRESS[?COMPARE]:VALUE in hex, either case, with an
// optional '$' or '0x' before the address, and the compare value optional.
// Each field has one digit at least and at most `addressDigits`, 2 and
// `valueDigits`.  The patch holds the numbers as typed (no CPU address bit
// added); a refusal is worded as the rows word theirs, e.g.
//   'G' (address digit 3) is not a hex digit (0-9, A-F)
//   the address has 5 digits, at most 4
RawRead ReadRawFields(std::string_view raw, std::size_t addressDigits,
                      std::size_t valueDigits);

// A byte as the refusals quote it: printable ASCII as it is, a backslash as
// \\, any other byte as \xHH.  ShowByte puts it in single quotes: 'Q'.
void AppendShownByte(std::string& out, char c);
std::string ShowByte(char c);

}  // namespace codes::systems
