#pragma once

// The palette panels the running program shows: Qt windows placed on the
// platform's screens, fading on the main queue. The palette controller is
// handed this factory at start-up. Main thread only.

#include <functional>
#include <memory>

#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"
#include "CorvaneCore/palette/CommandPalettePanel.hpp"

namespace corvane {

class DispatchQueue;
class Screens;

// The appearance as Qt reports it: dark when the window colour is dark,
// the accent from the highlight colour; Qt knows no reduce-transparency.
CommandPaletteAppearance qtCommandPaletteAppearance();

// `appearance` is re-read on every appearance change; none answers dark,
// as the simulated platform does (`qtCommandPaletteAppearance` reads Qt's).
CommandPalettePanelFactory makeQtCommandPalettePanelFactory(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<Screens> screens,
                                                            std::function<CommandPaletteAppearance()> appearance = {});

}  // namespace corvane
