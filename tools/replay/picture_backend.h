// The pictures of --pictures, drawn by the game's own Qt widgets on Qt's offscreen platform.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "tools/replay/pictures.h"

namespace veltora::replay {

// The headless program with a window of the Qt front end for each form, kept up to date by
// the same change notices as on screen but never driving the program: no clock of its own,
// no input, and no window activation that would reorder the windows. Message boxes are
// shown as the front end shows them, without a loop of their own; the script still closes
// them. Opens Qt's offscreen platform, whatever display there is.
std::unique_ptr<PictureBackend> MakeQtPictureBackend(vcl::TDateTime start, const std::string& dir,
                                                     std::ostream& err);

}  // namespace veltora::replay
