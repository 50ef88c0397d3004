#pragma once

// The one failure of the appearance settings: a record outside its ranges.

#include <stdexcept>

namespace corvane {

class AppearanceSettingsError : public std::runtime_error {
public:
    enum class Code { invalidSettings };

    static AppearanceSettingsError invalidSettings() { return AppearanceSettingsError(Code::invalidSettings, "Window appearance settings are invalid."); }

    Code code() const { return code_; }

private:
    AppearanceSettingsError(Code code, const char* description) : std::runtime_error(description), code_(code) {}

    Code code_;
};

}  // namespace corvane
