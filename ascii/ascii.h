// Upper-casing of ASCII text, the one way the program folds letters: only a
// to z change, every other byte (digits, signs, bytes of 128 and above) stays
// as it is, whatever the locale.
#pragma once

#include <string>

namespace ascii {

constexpr char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperCased(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

}  // namespace ascii
