#pragma once

// A layer-name prompt typed into from a script: each entry is confirmed
// with that text (none: Cancel). It behaves as the real prompt does with
// the commit step's errors: a session error closes it with an empty
// result, any other error becomes its informative text and the next entry
// is typed.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/palette/LayerNamePrompt.hpp"

namespace corvane::testing {

class ScriptedLayerNamePrompt final : public LayerNamePrompt {
public:
    struct Shown {
        std::string messageText;
        std::string informativeText;
        std::string buttonTitle;
        std::string fieldText;
    };

    std::string run(const std::string& messageText, const std::string& informativeText, const std::string& buttonTitle, const std::string& initialName,
                    const Commit& commit) override {
        Shown current{messageText, informativeText, buttonTitle, initialName};
        for (;;) {
            shown.push_back(current);
            if (typed.empty() || !typed.front()) {
                if (!typed.empty()) typed.pop_front();
                return "";
            }
            current.fieldText = *typed.front();
            typed.pop_front();
            try {
                return commit(current.fieldText);
            } catch (const CommandPaletteSessionError& error) {
                sessionErrors.push_back(error.what());
                return "";
            } catch (const std::exception& error) {
                current.informativeText = error.what();
            }
        }
    }

    std::deque<std::optional<std::string>> typed;
    std::vector<Shown> shown;
    std::vector<std::string> sessionErrors;
};

}  // namespace corvane::testing
