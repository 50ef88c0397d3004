#pragma once

// The modal prompt for a layer's name: a message, an informative text, the
// action button, "Cancel" and a "Layer name" field holding the initial name.
// On the action button the commit step gets the typed text and its message
// is the prompt's result. A session error of the commit step closes the
// prompt (logged with "[layers] ", result empty); any other error becomes
// the informative text and the prompt stays open with the text kept.
// Cancel gives an empty result.

#include <functional>
#include <string>

namespace corvane {

class LayerNamePrompt {
public:
    using Commit = std::function<std::string(const std::string& typedName)>;
    virtual ~LayerNamePrompt() = default;
    virtual std::string run(const std::string& messageText, const std::string& informativeText, const std::string& buttonTitle,
                            const std::string& initialName, const Commit& commit) = 0;
};

}  // namespace corvane
