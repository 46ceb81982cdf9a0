// What the readers and writers of the cheat-file formats share, and each
// format's reader and writer (one file each in converter/formats/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/cheats.h"

namespace converter::formats {

// ---------------------------------------------------------------------------
// Reading

// The lines of a file, numbered from 1: a UTF-8 byte order mark is skipped,
// and a line ends at "\n" or "\r\n" (the end is not part of the line).
class Lines {
 public:
  explicit Lines(std::string_view bytes);
  bool Next(std::string_view& line);
  std::uint64_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::uint64_t number_ = 0;
};

std::string_view SkipByteOrderMark(std::string_view bytes);
// Without blanks (space, tab, CR, VT, FF) at either end.
std::string_view TrimBlanks(std::string_view text);

// Where the first byte of `text` from `start` on that is one of `bytes` (a
// few) stands, or npos.  A plain loop: the standard find_first_of looks
// every byte up in `bytes` with a call of its own.
inline std::size_t FindAnyOf(std::string_view text, std::string_view bytes,
                             std::size_t start = 0) {
  for (std::size_t i = start; i < text.size(); ++i) {
    for (const char b : bytes) {
      if (text[i] == b) return i;
    }
  }
  return std::string_view::npos;
}

// A code found in a file: its model, or the reason it was refused.
struct CodeRead {
  std::optional<Code> code;
  std::string refusal;
};
CodeRead ReadCode(std::string_view text);

// A code that its file tags as a Pro Action Rocky code: eight hex digits,
// also where they are all Game Genie letters too (AEAEAEAE), which an
// untagged code would be read as.
std::optional<Code> ReadRockyCode(std::string_view text);

// Adds to `cheat` every code of `items` (separated by blanks, commas or
// '+', as in a plain list); each refused one becomes a Problem.
void ReadCodes(std::string_view items, std::uint64_t line, Cheat& cheat,
               std::vector<Problem>& problems);

void AddProblem(std::vector<Problem>& problems, std::uint64_t line,
                std::string_view description, std::string message);

// A number of 1 to `maxDigits` hex digits, either case.
std::optional<unsigned> ParseHex(std::string_view digits,
                                 std::size_t maxDigits);

// Formats that keep one code an entry write a cheat of several codes as
// entries side by side with the same description and state, and their
// readers join such entries into one cheat again (not where the description
// is empty).
void AddEntry(std::vector<Cheat>& cheats, Cheat&& entry);
bool JoinsThePrevious(const std::vector<Cheat>& cheats, std::size_t index);

// ---------------------------------------------------------------------------
// Writing

// Bytes on their way to a sink, handed over in large pieces.
class SinkBuffer {
 public:
  explicit SinkBuffer(ByteSink& sink) : sink_(sink) {}
  SinkBuffer(const SinkBuffer&) = delete;
  SinkBuffer& operator=(const SinkBuffer&) = delete;
  ~SinkBuffer() { Flush(); }
  std::string& text() { return text_; }
  // Called after each cheat.
  void FlushWhenFull() {
    if (text_.size() >= kCapacity) Flush();
  }
  void Flush() {
    if (!text_.empty()) sink_.Write(text_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kCapacity = 1 << 16;
  ByteSink& sink_;
  std::string text_;
};

// Appends `text` with every byte c written as map(c), in runs.
template <typename Map>
void AppendMapped(std::string& out, std::string_view text, Map map) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char mapped = map(text[i]);
    if (mapped != text[i]) {
      out.append(text.substr(start, i - start));
      out += mapped;
      start = i + 1;
    }
  }
  out.append(text.substr(start));
}

void AppendHex(std::string& out, unsigned number, int digits);
// A kGameGenie or kRom code's letters.
std::string LettersOf(const Code& code);
// A kRom or kRam code's raw form AAAA:VV or AAAA?CC:VV.
void AppendRaw(std::string& out, const Code& code);
// A code where a format keeps code text: letters for a read substitution,
// the raw form for a RAM code, the text found for the others.
void AppendCodeText(std::string& out, const Code& code);
// "the Pro Action Rocky code 12345678", for messages.
std::string NameOf(const Code& code);

bool IsUtf8(std::string_view text);
// The code point `point` (at most 10FFFF) in UTF-8, as the JSON and XML
// readers write their escapes and entities.
void AppendUtf8(std::string& out, unsigned point);

// What a format cannot hold of one cheat, gathered into one Problem.
class Unheld {
 public:
  Unheld(CheatFormat format, const std::vector<Cheat>& cheats,
         std::size_t index);
  void Add(std::string what);
  // The extras, which only RetroArch's own files hold.
  void AddExtras();
  // "the description's <what>" where `description` has a byte of `bytes`.
  void AddBytes(std::string_view bytes, std::string_view what);
  // Where the cheat would read back as part of the one before it.
  void AddJoining();
  void Finish(std::vector<Problem>& problems);

 private:
  CheatFormat format_;
  const Cheat& cheat_;
  std::size_t index_;
  std::vector<std::string> parts_;
  bool joining_ = false;
};

// ---------------------------------------------------------------------------
// The formats, one reader and one writer each

CheatFile ReadRetroArch(std::string_view bytes);
void WriteRetroArch(const std::vector<Cheat>& cheats, ByteSink& sink,
                    std::vector<Problem>& unheld);
bool LooksLikeRetroArch(std::string_view firstLine);

CheatFile ReadFceux(std::string_view bytes);
void WriteFceux(const std::vector<Cheat>& cheats, ByteSink& sink,
                std::vector<Problem>& unheld);
bool LooksLikeFceux(std::string_view firstLine);

CheatFile ReadNestopia(std::string_view bytes);
void WriteNestopia(const std::vector<Cheat>& cheats, ByteSink& sink,
                   std::vector<Problem>& unheld);
bool LooksLikeNestopia(std::string_view firstLine);

CheatFile ReadBizHawk(std::string_view bytes);
void WriteBizHawk(const std::vector<Cheat>& cheats, ByteSink& sink,
                  std::vector<Problem>& unheld);
bool LooksLikeBizHawk(std::string_view firstLine);

CheatFile ReadMesen2(std::string_view bytes);
void WriteMesen2(const std::vector<Cheat>& cheats, ByteSink& sink,
                 std::vector<Problem>& unheld);
bool LooksLikeMesen2(std::string_view firstLine);

CheatFile ReadList(std::string_view bytes);
void WriteList(const std::vector<Cheat>& cheats, ByteSink& sink,
               std::vector<Problem>& unheld);

}  // namespace converter::formats
