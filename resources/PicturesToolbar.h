// Pictures of the editor's toolbar: its buttons, menu faces, name fields, arrows and lamps.
#pragma once

#include "Artwork.h"

namespace Artwork::Toolbar
{
// The rows of these pictures, for the picture table.
PictureTable pictures();
} // namespace Artwork::Toolbar
