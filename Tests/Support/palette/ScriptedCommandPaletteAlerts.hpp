#pragma once

// Palette alerts answered from a script: each text alert takes the next
// text (none: Cancel), each confirmation the next answer (none left: Cancel);
// every alert shown is kept.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/palette/CommandPaletteAlerts.hpp"

namespace corvane::testing {

class ScriptedCommandPaletteAlerts final : public CommandPaletteAlerts {
public:
    std::optional<std::string> runTextAlert(const TextAlert& alert) override {
        shown.push_back(alert);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool runConfirmation(const Confirmation& confirmation) override {
        confirmations.push_back(confirmation);
        if (confirms.empty()) return false;
        const bool answer = confirms.front();
        confirms.pop_front();
        return answer;
    }

    std::deque<std::optional<std::string>> answers;
    std::vector<TextAlert> shown;
    std::deque<bool> confirms;
    std::vector<Confirmation> confirmations;
};

}  // namespace corvane::testing
