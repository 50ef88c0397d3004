#pragma once

// On a first run every Desktop met while Getting Started holds management is
// given the default layout of that moment, before the user has chosen one on
// the layout page. Finishing Getting Started gives those Desktops the layout
// chosen there, as if they had been met afterwards; nothing is on screen in
// them yet, so no window moves. A Desktop with more than one layer, with
// windows, or no longer showing exactly the layout it was given was laid out
// by someone and keeps what it has. Model queue.

#include <string>
#include <vector>

namespace corvane {

class DesktopProfileStore;

// The keys of the Desktops that took the default layout; each new set is
// saved at once (a failed save is retried by the Desktop's next change).
std::vector<std::string> adoptDefaultLayoutOnUnchosenDesktops(DesktopProfileStore& store);

}  // namespace corvane
