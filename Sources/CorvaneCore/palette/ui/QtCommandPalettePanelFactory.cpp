/*
 * Binds the queue, the screens and the appearance reader into a function that makes a panel from
 * its configuration alone.
 */
#include "CorvaneCore/palette/ui/QtCommandPalettePanelFactory.hpp"

#include "CorvaneCore/palette/ui/QtCommandPalettePanel.hpp"

namespace corvane {

CommandPalettePanelFactory makeQtCommandPalettePanelFactory(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<Screens> screens,
                                                            std::function<CommandPaletteAppearance()> appearance) {
    return [mainQueue = std::move(mainQueue), screens = std::move(screens),
            appearance = std::move(appearance)](const CommandPalettePanelConfiguration& configuration) -> std::unique_ptr<CommandPalettePanel> {
        // Copied rather than moved, so the factory can be called again and its panels share one
        // queue and one set of screens.
        return std::make_unique<QtCommandPalettePanel>(configuration, QtCommandPalettePanelEnvironment{mainQueue, screens, appearance});
    };
}

}  // namespace corvane
