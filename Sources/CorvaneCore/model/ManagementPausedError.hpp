#pragma once

// What window commands throw while management is paused (by the user or for
// safety) or the system shuts down.

#include <exception>
#include <string>

namespace corvane {

class ManagementPausedError : public std::exception {
public:
    enum class Code { paused };

    static ManagementPausedError paused() { return ManagementPausedError(); }

    Code code() const { return Code::paused; }
    std::string description() const { return kDescription; }
    const char* what() const noexcept override { return kDescription; }

    friend bool operator==(const ManagementPausedError&, const ManagementPausedError&) { return true; }

private:
    static constexpr const char* kDescription = "Corvane is paused. Resume management before using window commands.";
    ManagementPausedError() = default;
};

}  // namespace corvane
