// The fixed-point text of a number, as the standard library's shortest fixed
// form gives it: a whole number exactly ("12", 1e20 as
// "100000002004087734272"), any other with the fewest decimals that read back
// as the same float ("0.5", "0.33333334").  Used for the numbers of the
// opening macro of DrawLabel; open for tests.
#pragma once

#include <string>

namespace lettering {

// Digits of |v| only: no sign.  Infinities and NaN give "inf" and "nan".
std::string ShortestFixed(float v);

}  // namespace lettering
