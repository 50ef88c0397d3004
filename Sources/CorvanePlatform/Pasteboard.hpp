#pragma once

// The general pasteboard (the clipboard), for text the user copies out of
// the program. Main thread.

#include <string>

namespace corvane {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Empties the pasteboard and puts the text on it as plain text; false
    // when the pasteboard did not take it.
    virtual bool setPlainText(const std::string& text) = 0;
};

}  // namespace corvane
