#pragma once

// The layer-name prompt as a modal dialog: the message, the informative
// text, a "Layer name" field with its text selected, the action button and
// "Cancel". Main thread.

#include <functional>
#include <memory>

#include "CorvaneCore/palette/LayerNamePrompt.hpp"

class QDialog;

namespace corvane {

class Logger;

class QtLayerNamePrompt final : public LayerNamePrompt {
public:
    // `menuLog` gets the "[layers] " line of a stale palette; it outlives the prompt.
    explicit QtLayerNamePrompt(const Logger& menuLog) : menuLog_(menuLog) {}

    std::string run(const std::string& messageText, const std::string& informativeText, const std::string& buttonTitle, const std::string& initialName,
                    const Commit& commit) override;

    // Tests answer the dialog while it runs; none runs it for the user.
    std::function<void(QDialog&)> onShown;

private:
    const Logger& menuLog_;
};

}  // namespace corvane
