// Pictures of the editor's shell: the page backgrounds, the trap door over the modulation matrix
// with its shadow, and the about window's background.
#pragma once

#include "Artwork.h"

namespace Artwork::Shell
{
// The rows of these pictures, for the picture table.
PictureTable pictures();
} // namespace Artwork::Shell
