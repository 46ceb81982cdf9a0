// The picture loader: shows the first image of a GIF87a file on the screen.
#pragma once

#include <string>

#include "platform/platform.h"

namespace picture {

// Reads the named GIF87a file, switches to the 320x200 mode, loads its global
// colour map into the palette, fills the screen with its background colour
// and draws its first image.  An empty name is asked for; a name without a dot
// gets ".gif".  The name is also the buffer of the raw reads, so it is
// overwritten.  A file that cannot be shown ends the program with one line.
void ShowGif(std::string& name);

// The same for a picture file that is already open, such as one held in
// memory: everything from the check of the signature on.
void ShowGif(platform::File file);

}  // namespace picture
