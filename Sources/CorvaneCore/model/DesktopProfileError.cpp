#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane {
namespace {

// The Desktops the simulated system answers for, as its texts name them.
constexpr std::string_view kDefaultDesktopQualifier = "macOS";

std::string describe(DesktopProfileError::Code code, std::int64_t cachedProfileID, std::string_view desktopQualifier) {
    using Code = DesktopProfileError::Code;
    switch (code) {
        case Code::unknownCurrentDesktopProfile:
            if (cachedProfileID == 0) return "SkyLight could not resolve the current native Space.";
            return "Current " + std::string(desktopQualifier) + " Desktop is not mapped to a known profile. Cached profile is " +
                   std::to_string(cachedProfileID) + ".";
        case Code::activeSpaceChangedDuringObservation:
            return "The active native Space changed while windows were being observed; the observation was discarded.";
        case Code::incompleteVisibleWindowObservation:
            return "Visible windows could not all be identified on the target Desktop; initialization was withheld.";
        case Code::focusTransitionSuperseded:
            return "A newer focus transition superseded this operation.";
    }
    return {};
}

}  // namespace

DesktopProfileError::DesktopProfileError(Code code, std::int64_t cachedProfileID)
    : code_(code), cachedProfileID_(cachedProfileID), description_(describe(code, cachedProfileID, kDefaultDesktopQualifier)) {}

std::string DesktopProfileError::description(std::string_view desktopQualifier) const {
    return describe(code_, cachedProfileID_, desktopQualifier);
}

std::string describeForUser(const std::exception& error, std::string_view desktopQualifier) {
    if (const auto* profileError = dynamic_cast<const DesktopProfileError*>(&error)) return profileError->description(desktopQualifier);
    return error.what();
}

bool desktopProfileErrorHandsWindowsOver(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DesktopProfileError& profileError) {
        return profileError.code() != DesktopProfileError::Code::unknownCurrentDesktopProfile;
    } catch (...) {
        return false;
    }
}

}  // namespace corvane
