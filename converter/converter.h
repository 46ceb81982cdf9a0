// The command-line converter's library: reading items out of lines, checking
// them, converting them through the code chains, writing the results, and
// looking codes up in an iNES ROM file (converter/rom/rom.h).
//
// An item is a Game Genie code (6 or 8 code letters, either case, with
// optional '-' between letters) or a raw code AAAA:VV or AAAA?CC:VV (hex in
// either case, 1-4 address digits and 1-2 digits for the others, with an
// optional '$' or '0x' before the address), optionally in double quotes.
// A raw code's address is the CPU address: 8000-FFFF is the cartridge's PRG
// ROM, which a Game Genie code changes; below that it is a RAM code.
//
// Read with a SystemChoice, an item may also be a code or raw form of
// another system or kind in the systems table (codes/systems/systems.h):
// SNES, Genesis, Game Boy and Game Gear Game Genie codes, and the NES Pro
// Action Rocky.
//
// Cheat files (their formats and the model of a cheat) are in
// converter/cheats.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codes/systems/systems.h"

namespace converter {

// ---------------------------------------------------------------------------
// Items

// A short text held in place, at most N characters, so that checking and
// converting an item allocates nothing.
template <std::size_t N>
class BasicShortText {
 public:
  static constexpr std::size_t kCapacity = N;

  BasicShortText() = default;
  // `count` copies of `c` (at most kCapacity).
  BasicShortText(std::size_t count, char c) {
    size_ = static_cast<unsigned char>(std::min(count, kCapacity));
    std::fill_n(chars_.data(), size_, c);
  }
  // The first kCapacity characters of `text`.
  explicit BasicShortText(std::string_view text) {
    size_ = static_cast<unsigned char>(std::min(text.size(), kCapacity));
    std::copy_n(text.data(), size_, chars_.data());
  }

  std::string_view view() const { return {chars_.data(), size_}; }
  // Writes all kCapacity characters held (those past size() too) to `out`,
  // which has room for them: one fixed copy instead of one of size() bytes.
  void CopyWholeTo(char* out) const {
    std::copy_n(chars_.data(), kCapacity, out);
  }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  char operator[](std::size_t i) const { return chars_[i]; }
  char& operator[](std::size_t i) { return chars_[i]; }
  bool operator==(const BasicShortText& other) const {
    return view() == other.view();
  }
  bool operator==(std::string_view other) const { return view() == other; }

 private:
  std::array<char, kCapacity> chars_{};
  unsigned char size_ = 0;
};

// A hex field or a NES Game Genie code's letters: eight characters.
using ShortText = BasicShortText<8>;
// A code as any row of the systems table prints it: the longest, a Game Boy
// code with its dashes, has eleven characters.
using ShortCode = BasicShortText<12>;

// An item that passed the checks, in its normalised form: upper case, no
// dashes, no prefix, fields padded with leading zeros.  An item read by
// another row of the systems table than the NES Game Genie's is a kCode or
// a kRaw in that row's forms: its code as the row prints it (C2AC-346F),
// its fields as wide as the row's raw form (80C7AA, AD), which the row
// reads again to convert it.
struct Item {
  enum class Kind {
    kCode,      // a Game Genie code, or a code of the item's row
    kRaw,       // a raw code at 8000-FFFF, or a raw form of the item's row
    kRam,       // a raw code at 0000-7FFF: a RAM code, with no Game Genie form
    kRocky,     // 8 hex digits: a Pro Action Rocky or Action Replay code
    kTemplate,  // code letters with '?' or '*' for unknown ones
  };
  Kind kind = Kind::kCode;
  ShortCode code;     // kCode, kTemplate: the 6 or 8 letters; kRocky: digits
  ShortText address;  // kRaw, kRam: four hex digits
  ShortText value;    // kRaw, kRam: two hex digits
  ShortText compare;  // kRaw, kRam: two hex digits, or empty for none
  // Where the item was read with a SystemChoice: the row of the systems
  // table that read it; nullptr for an item read without a choice, which is
  // a NES Game Genie item.
  const codes::systems::Format* row = nullptr;
  // Whether the row is another than the NES Game Genie's: the item is then
  // converted by its row rather than the code chains.
  bool ofAnotherRow = false;
  // A Game Boy code that the Game Gear reads alike: its system is "gb/gg".
  bool alsoGameGear = false;
};

// The system an item read with a choice names: its row's system name, or
// "gb/gg".
std::string_view SystemOf(const Item& item);

// Either an item or the reason it was refused.  The reason starts with the
// item as shown (see ShowItem), e.g.
//   SXIQPO: 'Q' (letter 4) is not a code letter (APZLGITYEOXUKSVN)
struct Parsed {
  std::optional<Item> item;
  std::string refusal;
};

// The longest item that is checked character by character; a longer one is
// refused as too long without being kept.
inline constexpr std::size_t kMaxItemBytes = 40;

// Checks one item and asks for its conversion: an item of a kind without a
// Game Genie form (kRam, kRocky, kTemplate) is refused with the reason, e.g.
//   0025:63: address 0025 is below 8000: a RAM code has no Game Genie form
//   (a Game Genie code can only change what the CPU reads at 8000-FFFF)
// `fullLength` is the item's length in the input where only its first bytes
// were kept (`text` holds at most kMaxItemBytes of them).
Parsed ParseItem(std::string_view text, std::size_t fullLength);
inline Parsed ParseItem(std::string_view text) {
  return ParseItem(text, text.size());
}

// Which system's codes the items are, as the command's --system and --kind
// say.  Without a system, an item's shape decides where it is unambiguous:
// a NES item stays one, a shape of one other system is read by that
// system's row, and a shape that fits several (every SNES code fits the
// Genesis too) is refused, asking for --system.  Pro Action Rocky codes
// have no shape: they are read only where the kind says so.
struct SystemChoice {
  std::optional<codes::systems::System> system;
  codes::systems::Kind kind = codes::systems::Kind::kGameGenie;
};

// Checks one item as the choice says and asks for its conversion, as
// ParseItem does; the item knows its row (Item::row), NES Game Genie items
// too.  Refusals of the rows start with the item as shown, e.g.
//   SCRA-BIX0: 'I' (character 6) is not a character of Genesis Game Genie
//   codes (ABCDEFGHJKLMNPRSTVWXYZ0123456789: no I, O, Q or U)
//   C2AC-346F: its shape fits snes or genesis codes
// 8 hex digits that the choice does not read as a Pro Action Rocky code are
// refused as ParseItem without a choice refuses them:
//   12345678: 8 hex digits are a Pro Action Rocky or Action Replay code,
//   which this program does not read
Parsed ReadItem(std::string_view text, std::size_t fullLength,
                const SystemChoice& choice);

// ReadItem as the command line reads its items: its refusals end with the
// option that would read the item,
//   12345678: 8 hex digits are a Pro Action Rocky or Action Replay code: say
//   --kind=rocky to read Pro Action Rocky codes
//   C2AC-346F: its shape fits snes or genesis codes: say which with --system
Parsed ParseItem(std::string_view text, std::size_t fullLength,
                 const SystemChoice& choice);

// Checks one item and takes it whatever its kind, as cheat files do.
Parsed CheckItem(std::string_view text, std::size_t fullLength);
inline Parsed CheckItem(std::string_view text) {
  return CheckItem(text, text.size());
}

// An item as quoted in a message: printable ASCII as it is, a backslash as
// \\, every other byte as \xHH; an item longer than it was kept ends in "...".
std::string ShowItem(std::string_view text, std::size_t fullLength);

// ---------------------------------------------------------------------------
// Conversions

// Both forms of an item, as the code chains give them.
struct Conversion {
  ShortCode code;         // the canonical code: what encoding the numbers gives
  ShortText address;      // four hex digits, 8000-FFFF
  ShortText value;        // two hex digits
  ShortText compare;      // two hex digits, or empty for a six-letter code
  bool canonical = true;  // the item's letter 3 carries the flag for its length
};

// What a conversion needs to give: everything, or only the other form of
// the item (a code's raw form, a raw code's code), which is all the line and
// raw formats print and saves a code from being encoded again.
enum class Needs { kEverything, kOtherForm };

// Runs a kCode or kRaw item through the code chains: a code is decoded and,
// for kEverything, its numbers encoded again for the canonical code; raw
// numbers are encoded.  With kOtherForm a code's conversion has no `code`.
// An item of another row is converted by that row, its fields as wide as
// the row's raw form and its code as the row prints it.
Conversion Convert(const Item& item, Needs needs = Needs::kEverything);

// ---------------------------------------------------------------------------
// Output

// The output formats of items: ITEM = RESULT, the canonical code, the raw
// code, or JSON Lines.
enum class Format { kLine, kCode, kRaw, kJson };

// One row of the list of output formats, in the order --help shows them.
struct FormatInfo {
  Format format;
  std::string_view name;     // "line", as --format takes it
  std::string_view summary;  // what a result looks like, for --help
  Needs needs;               // what the format needs of a conversion
};

std::span<const FormatInfo> Formats();
std::optional<Format> ParseFormat(std::string_view name);
// What `format` needs of a conversion.
Needs NeedsOf(Format format);

// The raw form AAAA:VV or AAAA?CC:VV of a conversion.
std::string RawForm(const Conversion& conversion);

// Where an item came from: an input line (counted from 1) of a file (empty
// for standard input) or a command-line argument (counted from 1 after the
// options), and the description of the cheat it belongs to, if any.
struct Origin {
  enum class Kind { kLine, kArgument };
  Kind kind = Kind::kLine;
  std::uint64_t number = 0;
  std::string_view file = {};
  std::string_view description = {};
};

// "line 3", "game.cht: line 3: \"Infinite lives\"" or "argument 2".
std::string DescribeOrigin(const Origin& origin);

// What a look-up in a ROM found (converter/rom/rom.h).
struct RomLookUp;

// A description as quoted in a message: in double quotes, with control
// bytes, '"' and '\\' written as escapes.
std::string ShowDescription(std::string_view description);

// Something a cheat file's reader or writer reports (converter/cheats.h).
struct Problem;

// A problem as quorvel-codes reports it: where (the file, empty for
// standard input, the line or argument, the cheat's description), ": " and
// what, e.g.
//   game.cht: line 4: "Infinite lives": SXIQPO: 'Q' (letter 4) is not ...
// A problem without a line names the file and the description alone.
std::string DescribeProblem(const Problem& problem, std::string_view file = {},
                            Origin::Kind kind = Origin::Kind::kLine);

// Appends one result in `format`, ending in a newline.  `typed` is the item
// as it was typed (it is valid, so it holds only plain characters).  The
// JSON format names the system and kind of an item that knows its row (one
// read with a SystemChoice).  With `lookUp`, the line format adds its
// indented lines and the JSON format its members (AppendLookUpLines and
// AppendLookUpJson).
void AppendResult(std::string& out, Format format, std::string_view typed,
                  const Item& item, const Conversion& conversion,
                  const Origin& origin, const RomLookUp* lookUp = nullptr);

// ---------------------------------------------------------------------------
// Reading items from a stream

// Cuts a byte stream into items: blanks (space, tab, CR, VT, FF), commas and
// '+' separate items, '#' starts a comment to the end of the line, and a
// newline ends the line; a UTF-8 byte order mark at the very start is
// skipped.  Only the first kMaxItemBytes bytes of an item are kept, so
// memory stays the same whatever the input holds.
class ItemReader {
 public:
  // Called with each item: its kept bytes, its full length and its line.
  struct Sink {
    virtual void OnItem(std::string_view kept, std::size_t fullLength,
                        std::uint64_t line) = 0;

   protected:
    ~Sink() = default;
  };

  // Feeds the next piece of the stream; the pieces may split an item or a
  // line anywhere.
  void Feed(std::string_view bytes, Sink& sink);
  // Ends the stream: an item at the very end (no final newline) is passed on.
  void Finish(Sink& sink);

 private:
  void EndItem(Sink& sink);
  // Takes the bytes of a byte order mark at the start; returns the rest.
  std::string_view SkipByteOrderMark(std::string_view bytes);

  char kept_[kMaxItemBytes] = {};
  std::size_t markSeen_ = 0;  // bytes of the mark matched so far
  bool started_ = false;      // past the place where a mark may stand
  std::size_t length_ = 0;
  std::uint64_t line_ = 1;
  bool inComment_ = false;
};

// Cuts one command-line argument into items the same way (an argument may
// hold several items, e.g. "SXIOPO,GOSSIP").
template <typename Callback>
void ForEachItemInArgument(std::string_view argument, Callback&& callback);

// ---------------------------------------------------------------------------

template <typename Callback>
void ForEachItemInArgument(std::string_view argument, Callback&& callback) {
  struct ArgumentSink final : ItemReader::Sink {
    explicit ArgumentSink(Callback& c) : callback(c) {}
    void OnItem(std::string_view kept, std::size_t fullLength,
                std::uint64_t) override {
      callback(kept, fullLength);
    }
    Callback& callback;
  } sink(callback);
  ItemReader reader;
  reader.Feed(argument, sink);
  reader.Finish(sink);
}

}  // namespace converter
