// Game Genie codes: the nibble table, the bit layouts and the conversion
// chains, all working on texts.
#include "codes/codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "ascii/ascii.h"

namespace codes {
namespace {

// ---------------------------------------------------------------------------
// The nibble table: one row for each nibble value 0 to 15, in value order.

struct NibbleRow {
  std::string_view group;  // the four bits, most significant first
  char hexDigit;
  char codeLetter;
};

constexpr std::array<NibbleRow, 16> kNibbleTable{{
    {"0000", '0', 'A'},
    {"0001", '1', 'P'},
    {"0010", '2', 'Z'},
    {"0011", '3', 'L'},
    {"0100", '4', 'G'},
    {"0101", '5', 'I'},
    {"0110", '6', 'T'},
    {"0111", '7', 'Y'},
    {"1000", '8', 'E'},
    {"1001", '9', 'O'},
    {"1010", 'A', 'X'},
    {"1011", 'B', 'U'},
    {"1100", 'C', 'K'},
    {"1101", 'D', 'S'},
    {"1110", 'E', 'V'},
    {"1111", 'F', 'N'},
}};

// The character columns, inverted once at compile time so that finding a
// character's row is one look-up instead of sixteen comparisons.  A byte that
// stands in no row of the column maps to kNoRow.  The two columns are kept
// apart: A and E mean different rows in each.
constexpr unsigned char kNoRow = 0xFF;
using RowIndex = std::array<unsigned char, 256>;

template <char NibbleRow::*Column>
constexpr RowIndex InvertColumn() {
  RowIndex index{};
  index.fill(kNoRow);
  for (std::size_t row = 0; row < kNibbleTable.size(); ++row) {
    index[static_cast<unsigned char>(kNibbleTable[row].*Column)] =
        static_cast<unsigned char>(row);
  }
  return index;
}

constexpr RowIndex kHexDigitRows = InvertColumn<&NibbleRow::hexDigit>();
constexpr RowIndex kCodeLetterRows = InvertColumn<&NibbleRow::codeLetter>();

// The sixteen groups as a trie over their characters, built once from the
// table at compile time.  Matching a piece walks one state per character;
// a character that no group has at that place leads to a dead state that
// stays dead.  After four characters the state names the matching row, or
// none.  Every step is one look-up, so a piece costs the same whatever it
// holds.
struct GroupTrie {
  static constexpr std::size_t kStates = 32;  // 15 inner, 1 dead, 16 leaves
  static constexpr unsigned char kRoot = 0;
  static constexpr unsigned char kDead = 15;
  static constexpr unsigned char kFirstLeaf = 16;
  std::array<std::array<unsigned char, 256>, kStates> next{};
  std::array<unsigned char, kStates> row{};
};

constexpr GroupTrie BuildGroupTrie() {
  GroupTrie trie;
  for (auto& state : trie.next) state.fill(GroupTrie::kDead);
  trie.row.fill(kNoRow);
  unsigned char innerStates = 1;  // the root
  unsigned char leaves = GroupTrie::kFirstLeaf;
  for (std::size_t r = 0; r < kNibbleTable.size(); ++r) {
    const std::string_view group = kNibbleTable[r].group;
    unsigned char state = GroupTrie::kRoot;
    for (std::size_t k = 0; k < group.size(); ++k) {
      unsigned char& target =
          trie.next[state][static_cast<unsigned char>(group[k])];
      if (target == GroupTrie::kDead) {
        target = (k + 1 == group.size()) ? leaves++ : innerStates++;
      }
      state = target;
    }
    trie.row[state] = static_cast<unsigned char>(r);
  }
  return trie;
}

constexpr GroupTrie kGroupTrie = BuildGroupTrie();

// The row whose group equals the four characters at `piece`, or kNoRow.
constexpr unsigned char MatchGroup(const char* piece) {
  unsigned char state = GroupTrie::kRoot;
  for (std::size_t k = 0; k < 4; ++k) {
    state = kGroupTrie.next[state][static_cast<unsigned char>(piece[k])];
  }
  return kGroupTrie.row[state];
}

constexpr bool EveryGroupFindsItsRow() {
  for (std::size_t row = 0; row < kNibbleTable.size(); ++row) {
    if (MatchGroup(kNibbleTable[row].group.data()) != row) return false;
  }
  return true;
}
static_assert(EveryGroupFindsItsRow());

// Appends the group of every character of `text` that stands in the column,
// skipping the others.
std::string CharactersToBits(std::string_view text, const RowIndex& rows) {
  std::string bits(4 * text.size(), '\0');
  char* out = bits.data();
  for (const char c : text) {
    const unsigned char row = rows[static_cast<unsigned char>(c)];
    if (row != kNoRow) {
      std::memcpy(out, kNibbleTable[row].group.data(), 4);
      out += 4;
    }
  }
  bits.resize(static_cast<std::size_t>(out - bits.data()));
  return bits;
}

// Appends the column's character for every piece of four bits that equals a
// group of the table.  A short trailing piece, or a piece holding anything
// but 0 and 1, equals no group and adds nothing.
template <char NibbleRow::*Column>
std::string BitsToCharacters(std::string_view bits) {
  std::string text(bits.size() / 4, '\0');
  std::size_t written = 0;
  const std::size_t length = bits.size();
  // Only whole pieces can equal a group; a trailing piece of one to three
  // characters is never compared.
  for (std::size_t start = 0; start + 4 <= length; start += 4) {
    const unsigned char row = MatchGroup(bits.data() + start);
    if (row != kNoRow) {
      text[written++] = kNibbleTable[row].*Column;
    }
  }
  text.resize(written);
  return text;
}

// ---------------------------------------------------------------------------
// Bit layouts.  Each output position takes either the character at a fixed
// input position (counted from 1) or a fixed literal character.

struct LayoutStep {
  std::size_t from;  // input position, or 0 for a literal
  char literal;
};

constexpr LayoutStep Take(std::size_t position) { return {position, '\0'}; }
constexpr LayoutStep Literal(char c) { return {0, c}; }

constexpr std::array<LayoutStep, 24> kPackSix{{
    Take(1),      Take(6),  Take(7),  Take(8),   // code bits 1-4
    Take(17),     Take(2),  Take(3),  Take(4),   // code bits 5-8
    Literal('0'), Take(18), Take(19), Take(20),  // code bits 9-12
    Take(21),     Take(10), Take(11), Take(12),  // code bits 13-16
    Take(13),     Take(22), Take(23), Take(24),  // code bits 17-20
    Take(5),      Take(14), Take(15), Take(16),  // code bits 21-24
}};

constexpr std::array<LayoutStep, 24> kUnpackSix{{
    Take(1),      Take(6),  Take(7),  Take(8),   // field bits 1-4
    Take(21),     Take(2),  Take(3),  Take(4),   // field bits 5-8
    Literal('0'), Take(14), Take(15), Take(16),  // field bits 9-12
    Take(17),     Take(22), Take(23), Take(24),  // field bits 13-16
    Take(5),      Take(10), Take(11), Take(12),  // field bits 17-20
    Take(13),     Take(18), Take(19), Take(20),  // field bits 21-24
}};

constexpr std::array<LayoutStep, 32> kPackEight{{
    Take(1),      Take(6),  Take(7),  Take(8),   // code bits 1-4
    Take(17),     Take(2),  Take(3),  Take(4),   // code bits 5-8
    Literal('1'), Take(18), Take(19), Take(20),  // code bits 9-12
    Take(21),     Take(10), Take(11), Take(12),  // code bits 13-16
    Take(13),     Take(22), Take(23), Take(24),  // code bits 17-20
    Take(29),     Take(14), Take(15), Take(16),  // code bits 21-24
    Take(25),     Take(30), Take(31), Take(32),  // code bits 25-28
    Take(5),      Take(26), Take(27), Take(28),  // code bits 29-32
}};

constexpr std::array<LayoutStep, 32> kUnpackEight{{
    Take(1),      Take(6),  Take(7),  Take(8),   // field bits 1-4
    Take(29),     Take(2),  Take(3),  Take(4),   // field bits 5-8
    Literal('1'), Take(14), Take(15), Take(16),  // field bits 9-12
    Take(17),     Take(22), Take(23), Take(24),  // field bits 13-16
    Take(5),      Take(10), Take(11), Take(12),  // field bits 17-20
    Take(13),     Take(18), Take(19), Take(20),  // field bits 21-24
    Take(25),     Take(30), Take(31), Take(32),  // field bits 25-28
    Take(21),     Take(26), Take(27), Take(28),  // field bits 29-32
}};

// Walks the layout once.  A position past the end of the input appends
// nothing, so the characters after it move forward; a literal is appended
// whatever the input holds.  No position lies past the layout's length, so
// input beyond it is never read.
template <std::size_t Length>
std::string Rearrange(std::string_view input,
                      const std::array<LayoutStep, Length>& layout) {
  std::array<char, Length> output;
  std::size_t written = 0;
  for (const LayoutStep& step : layout) {
    if (step.from == 0) {
      output[written++] = step.literal;
    } else if (step.from <= input.size()) {
      output[written++] = input[step.from - 1];
    }
  }
  return std::string(output.data(), written);
}

// ---------------------------------------------------------------------------
// Helpers of the conversion chains.

std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::size_t length = 0;
  for (const std::string_view piece : pieces) length += piece.size();
  std::string text;
  text.reserve(length);
  for (const std::string_view piece : pieces) text.append(piece);
  return text;
}

// The first `count` characters, or the whole text where it is shorter.
std::string_view Left(std::string_view text, std::size_t count) {
  return text.substr(0, count);
}

// The last `count` characters, or the whole text where it is shorter.
std::string_view Right(std::string_view text, std::size_t count) {
  return text.size() > count ? text.substr(text.size() - count) : text;
}

// The address fold: an eight-letter code always decodes with the address's
// top bit set, and this turns a first digit 8 to F back into 0 to 7.  The
// tests run in table order, each on the address as the earlier ones left it.
struct FoldRow {
  char digit;
  char replacement;
};

constexpr std::array<FoldRow, 8> kAddressFold{{
    {'8', '0'},
    {'9', '1'},
    {'A', '2'},
    {'B', '3'},
    {'C', '4'},
    {'D', '5'},
    {'E', '6'},
    {'F', '7'},
}};

std::string FoldAddress(std::string address) {
  for (const FoldRow& row : kAddressFold) {
    if (!address.empty() && address.front() == row.digit) {
      // The replacement digit followed by the last three characters; on an
      // address of three characters or fewer that is the whole address.
      std::string folded;
      folded.reserve(4);
      folded.push_back(row.replacement);
      folded.append(Right(address, 3));
      address = std::move(folded);
    }
  }
  return address;
}

}  // namespace

// ---------------------------------------------------------------------------
// Nibble routines.

std::string LettersToBits(std::string_view letters) {
  return CharactersToBits(letters, kCodeLetterRows);
}

std::string HexToBits(std::string_view hex) {
  return CharactersToBits(hex, kHexDigitRows);
}

std::string BitsToLetters(std::string_view bits) {
  return BitsToCharacters<&NibbleRow::codeLetter>(bits);
}

std::string BitsToHex(std::string_view bits) {
  return BitsToCharacters<&NibbleRow::hexDigit>(bits);
}

// ---------------------------------------------------------------------------
// Rearrangements.

std::string PackSix(std::string_view fieldBits) {
  return Rearrange(fieldBits, kPackSix);
}
std::string UnpackSix(std::string_view codeBits) {
  return Rearrange(codeBits, kUnpackSix);
}
std::string PackEight(std::string_view fieldBits) {
  return Rearrange(fieldBits, kPackEight);
}
std::string UnpackEight(std::string_view codeBits) {
  return Rearrange(codeBits, kUnpackEight);
}

// ---------------------------------------------------------------------------
// Conversion chains.

std::string EncodeSixLetter(std::string_view address, std::string_view value) {
  const std::string typed = ascii::UpperCased(Joined({value, address}));
  return BitsToLetters(PackSix(HexToBits(typed)));
}

SixLetterFields DecodeSixLetter(std::string_view code) {
  const std::string hex =
      BitsToHex(UnpackSix(LettersToBits(ascii::UpperCased(std::string(code)))));
  return SixLetterFields{
      .address = std::string(Right(hex, 4)),
      .value = std::string(Left(hex, 2)),
  };
}

std::string EncodeEightLetter(std::string_view address, std::string_view value,
                              std::string_view compare) {
  const std::string typed =
      ascii::UpperCased(Joined({value, address, compare}));
  return BitsToLetters(PackEight(HexToBits(typed)));
}

EightLetterFields DecodeEightLetter(std::string_view code) {
  const std::string hex = BitsToHex(
      UnpackEight(LettersToBits(ascii::UpperCased(std::string(code)))));
  return EightLetterFields{
      .address = FoldAddress(std::string(Left(Right(hex, 6), 4))),
      .value = std::string(Left(hex, 2)),
      .compare = std::string(Right(hex, 2)),
  };
}

// ---------------------------------------------------------------------------
// Raw codes.

namespace {

bool IsHex(std::string_view text, std::size_t digits) {
  return text.size() == digits && HexToBits(text).size() == 4 * digits;
}

// The shown address with its top bit set, or "" when it is no address of
// four hex digits below 8000.
std::string CpuAddress(std::string_view shown) {
  if (!IsHex(shown, 4)) return {};
  std::string bits = HexToBits(shown);
  if (bits.front() != '0') return {};
  bits.front() = '1';
  return BitsToHex(bits);
}

}  // namespace

std::string RawCode(const SixLetterFields& fields) {
  const std::string address = CpuAddress(fields.address);
  if (address.empty() || !IsHex(fields.value, 2)) return {};
  return address + ':' + fields.value;
}

std::string RawCode(const EightLetterFields& fields) {
  const std::string address = CpuAddress(fields.address);
  if (address.empty() || !IsHex(fields.value, 2) || !IsHex(fields.compare, 2)) {
    return {};
  }
  return address + '?' + fields.compare + ':' + fields.value;
}

}  // namespace codes
