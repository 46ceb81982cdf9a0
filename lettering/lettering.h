// Bold vector lettering: the pen, the pen-macro interpreter and DrawLabel.
#pragma once

#include <cstdint>
#include <string_view>

namespace lettering {

// The one pen of the program: a position that may lie off the screen and the
// colour of every pixel a stroke sets.
struct Pen {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint8_t colour = 0;
};

// The pen as the last macro left it.
const Pen& CurrentPen();

// Runs a pen macro with the pen.  A macro that breaks the reading rules, or
// any macro while the display is in text mode, ends the program with
// "Illegal function call".
void RunPenMacro(std::string_view macro);

// Draws the text's glyphs with the bottom of the capitals on row y, starting
// at column x, in the colour; bytes without a glyph are skipped.
void DrawLabel(std::string_view text, float x, float y, float colour);

}  // namespace lettering
