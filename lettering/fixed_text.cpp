// A whole number is written exactly; any other number with the fewest
// decimals that read back as the same float, taken from the C library's
// correctly rounded fixed form.  Among texts of the fewest characters these
// are the closest to the number.
#include "lettering/fixed_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lettering {

std::string ShortestFixed(float v) {
  const float magnitude = std::fabs(v);
  if (std::isnan(magnitude)) return "nan";
  if (std::isinf(magnitude)) return "inf";
  // The smallest float needs 45 decimals before a digit shows; 160 hold
  // every fraction a float has.
  char text[256];
  const int most = std::floor(magnitude) == magnitude ? 0 : 160;
  for (int decimals = 0; decimals <= most; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals,
                  static_cast<double>(magnitude));
    if (std::strtof(text, nullptr) == magnitude) break;
  }
  return text;
}

}  // namespace lettering
