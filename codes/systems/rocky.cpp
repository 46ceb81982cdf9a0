// The Pro Action Rocky of the Famicom: eight hex digits, a 32-bit number
// whose bits are decrypted one at a time with a rolling key.  Each step
// compares the top bit of the code with the top bit of the key; where they
// differ, the step's bit of the patch is set and the key changes.  The
// patch has 31 bits: a 15-bit address, the compare value and the value.
// The code's lowest bit is never read.  Raw form AAAA?CC:VV with the CPU
// address 8000-FFFF, as for NES Game Genie codes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "codes/systems/private/code_text.h"
#include "codes/systems/private/rows.h"

namespace codes::systems::rocky {
namespace {

constexpr text::CodeLayout kCode{"Pro Action Rocky",
                                 &text::kHexValues,
                                 "digit",
                                 "a hex digit (0-9, A-F)",
                                 {8, 0},
                                 {0, 0}};
constexpr text::RawLayout kRaw{"Pro Action Rocky", 4, 2,
                               text::Compare::kRequired};

// The key the decryption starts with, and what a set bit XORs into it.
constexpr std::uint32_t kStartKey = 0xFCBDD274;
constexpr std::uint32_t kKeyChange = 0xB8309722;

// The patch bit that each of the 31 steps decides, the last step first:
// the patch word is value (bits 31-24), compare (23-16) and address (14-0).
constexpr std::array<unsigned char, 31> kPatchBit{
    3,  13, 14, 1,  6,  9,  5,  0,  12, 7,  2,  8,  10, 11, 4,  19,
    21, 23, 22, 20, 17, 16, 18, 29, 31, 24, 26, 25, 30, 27, 28,
};

constexpr bool EveryPatchBitOnce() {
  std::uint32_t seen = 0;
  for (const unsigned char bit : kPatchBit) seen |= std::uint32_t{1} << bit;
  return seen == 0xFFFF7FFFu;  // all but bit 15, which no address needs
}
static_assert(EveryPatchBitOnce());

constexpr std::uint32_t kTopBit = 0x80000000u;

// Step k reads code bit 31 - k and decides patch bit kPatchBit[30 - k].
constexpr std::uint32_t Decrypt(std::uint32_t code) {
  std::uint32_t key = kStartKey;
  std::uint32_t patch = 0;
  for (std::size_t step = 0; step < kPatchBit.size(); ++step) {
    if ((code ^ key) & kTopBit) {
      patch |= std::uint32_t{1} << kPatchBit[kPatchBit.size() - 1 - step];
      key ^= kKeyChange;
    }
    code <<= 1;
    key <<= 1;
  }
  return patch;
}

// The same steps run backwards: each step's patch bit is known, so the code
// bit that gives it is the key's top bit XOR that patch bit.
constexpr std::uint32_t Encrypt(std::uint32_t patch) {
  std::uint32_t key = kStartKey;
  std::uint32_t code = 0;
  for (std::size_t step = 0; step < kPatchBit.size(); ++step) {
    const std::uint32_t bit =
        (patch >> kPatchBit[kPatchBit.size() - 1 - step]) & 1;
    code |= ((key >> 31) ^ bit) << (31 - step);
    if (bit != 0) key ^= kKeyChange;
    key <<= 1;
  }
  return code;
}

static_assert(Decrypt(Encrypt(0x12345678u & 0xFFFF7FFFu)) ==
              (0x12345678u & 0xFFFF7FFFu));

std::string Hex8(std::uint32_t number) {
  std::string text;
  text::AppendHex(text, number, 8);
  return text;
}

}  // namespace

Decoded Decode(std::string_view code) {
  Decoded decoded;
  const text::CodeValues read = text::ReadCode(code, kCode);
  if (!read.refusal.empty()) {
    decoded.refusal = read.refusal;
    return decoded;
  }
  std::uint32_t number = 0;
  for (std::size_t k = 0; k < 8; ++k) number = number << 4 | read.values[k];
  const std::uint32_t patch = Decrypt(number);
  decoded.patch = Patch{
      .address = (patch & 0x7FFF) | text::kCpuAddressBit,
      .value = static_cast<std::uint16_t>(patch >> 24),
      .compare = static_cast<std::uint8_t>(patch >> 16),
  };
  decoded.code = Hex8(number);
  decoded.canonical = (number & 1) == 0;
  return decoded;
}

Encoded Encode(const Patch& patch) {
  Encoded encoded;
  encoded.refusal = text::CheckFits(patch, kRaw);
  if (!encoded.refusal.empty()) return encoded;
  // The code carries fifteen bits of the address, as a NES Game Genie code.
  const std::uint32_t word = std::uint32_t{patch.value} << 24 |
                             std::uint32_t{*patch.compare} << 16 |
                             (patch.address & 0x7FFF);
  encoded.code = Hex8(Encrypt(word));
  return encoded;
}

RawRead ReadRaw(std::string_view raw) { return text::ReadCpuRaw(raw, kRaw); }

std::string WriteRaw(const Patch& patch) {
  return text::WriteCpuRaw(patch, kRaw);
}

}  // namespace codes::systems::rocky
