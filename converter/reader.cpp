// Cutting a byte stream into items, one byte class at a time.
#include <array>
#include <cstring>

#include "converter/converter.h"

namespace converter {
namespace {

enum class ByteClass : unsigned char { kItem, kSeparator, kNewline, kComment };

constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> classes{};
  classes.fill(ByteClass::kItem);
  for (const unsigned char c : {' ', '\t', '\r', '\v', '\f', ',', '+'}) {
    classes[c] = ByteClass::kSeparator;
  }
  classes['\n'] = ByteClass::kNewline;
  classes['#'] = ByteClass::kComment;
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = MakeByteClasses();

}  // namespace

void ItemReader::EndItem(Sink& sink) {
  if (length_ == 0) return;
  sink.OnItem({kept_, std::min(length_, kMaxItemBytes)}, length_, line_);
  length_ = 0;
}

void ItemReader::Feed(std::string_view bytes, Sink& sink) {
  const char* next = bytes.data();
  const char* const end = next + bytes.size();
  while (next != end) {
    if (inComment_) {
      const void* newline = std::memchr(next, '\n', end - next);
      if (newline == nullptr) return;
      next = static_cast<const char*>(newline);
      inComment_ = false;
    }
    const char c = *next++;
    switch (kByteClasses[static_cast<unsigned char>(c)]) {
      case ByteClass::kItem:
        if (length_ < kMaxItemBytes) kept_[length_] = c;
        ++length_;
        break;
      case ByteClass::kSeparator: EndItem(sink); break;
      case ByteClass::kNewline:
        EndItem(sink);
        ++line_;
        break;
      case ByteClass::kComment:
        EndItem(sink);
        inComment_ = true;
        break;
    }
  }
}

void ItemReader::Finish(Sink& sink) {
  EndItem(sink);
  inComment_ = false;
}

}  // namespace converter
