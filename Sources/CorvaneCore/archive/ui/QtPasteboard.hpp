#pragma once

// The general pasteboard over Qt's clipboard. Main thread.

#include "CorvanePlatform/Pasteboard.hpp"

namespace corvane {

class QtPasteboard final : public Pasteboard {
public:
    bool setPlainText(const std::string& text) override;
};

}  // namespace corvane
