// Small iNES and NES 2.0 files built by the tests themselves.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "converter/testing/temp_file.h"

namespace converter::testing {

struct RomShape {
  unsigned prgUnits = 2;  // 16 KiB units in the header
  unsigned mapper = 0;    // 0-255 for iNES, 0-4095 for NES 2.0
  bool trainer = false;
  bool nes2 = false;
  unsigned submapper = 0;        // NES 2.0 only
  unsigned chrUnits = 0;         // 8 KiB units of CHR ROM, of 0xCC bytes
  std::size_t missingBytes = 0;  // cut from the end of the file
};

// A byte of PRG ROM (counted from the start of PRG ROM) to set.
struct Poke {
  std::uint64_t prgOffset;
  unsigned char byte;
};

// The header for `shape`.
inline std::string MakeHeader(const RomShape& shape) {
  std::string header("NES\x1A", 4);
  header += static_cast<char>(shape.prgUnits & 0xFF);
  header += static_cast<char>(shape.chrUnits & 0xFF);
  header += static_cast<char>(((shape.mapper & 0x0F) << 4) |
                              (shape.trainer ? 0x04 : 0x00));
  header += static_cast<char>((shape.mapper & 0xF0) | (shape.nes2 ? 0x08 : 0));
  header += static_cast<char>(
      shape.nes2 ? ((shape.mapper >> 8) & 0x0F) | (shape.submapper << 4) : 0);
  header += static_cast<char>(shape.nes2 ? (shape.prgUnits >> 8) & 0x0F : 0);
  header.resize(16, '\0');
  return header;
}

// A header for `shape`, a trainer of 0xEE bytes where asked, PRG ROM of
// zeros with `pokes` applied, and CHR ROM where asked.
inline std::string MakeRom(const RomShape& shape,
                           std::initializer_list<Poke> pokes = {}) {
  std::string file = MakeHeader(shape);
  if (shape.trainer) file.append(512, '\xEE');
  std::string prg(std::size_t{shape.prgUnits} * 16384, '\0');
  for (const Poke& poke : pokes) {
    prg[poke.prgOffset] = static_cast<char>(poke.byte);
  }
  file += prg;
  file.append(std::size_t{shape.chrUnits} * 8192, '\xCC');
  file.resize(file.size() - shape.missingBytes);
  return file;
}

}  // namespace converter::testing
