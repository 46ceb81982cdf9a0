// The items a stream is cut into, fed to the reader in pieces of any size:
// the one way the reader's tests and the fuzz target collect them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/converter.h"

namespace converter::testing {

// One item as the reader handed it over: its kept start, its whole length
// and its line.
struct Cut {
  std::string kept;
  std::size_t fullLength;
  std::uint64_t line;
  bool operator==(const Cut&) const = default;
};

// Feeds `stream` in pieces of `piece` bytes (at least 1) and finishes it.
inline std::vector<Cut> CutInPieces(std::string_view stream,
                                    std::size_t piece) {
  struct Collector final : ItemReader::Sink {
    void OnItem(std::string_view kept, std::size_t fullLength,
                std::uint64_t line) override {
      cuts.push_back({std::string(kept), fullLength, line});
    }
    std::vector<Cut> cuts;
  } collector;
  ItemReader reader;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.Feed(stream.substr(at, piece), collector);
  }
  reader.Finish(collector);
  return collector.cuts;
}

}  // namespace converter::testing
