#pragma once

// A pasteboard that keeps every text put on it; a test can make it refuse.

#include <string>
#include <vector>

#include "CorvanePlatform/Pasteboard.hpp"

namespace corvane::testing {

class RecordingPasteboard final : public Pasteboard {
public:
    bool setPlainText(const std::string& text) override {
        if (refuses) return false;
        texts.push_back(text);
        return true;
    }

    bool refuses = false;
    std::vector<std::string> texts;
};

}  // namespace corvane::testing
