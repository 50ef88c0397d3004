#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane {
namespace {

std::string describe(DesktopProfileError::Code code, std::int64_t cachedProfileID, const DesktopProfileErrorWords& words) {
    using Code = DesktopProfileError::Code;
    switch (code) {
        case Code::unknownCurrentDesktopProfile:
            if (cachedProfileID == 0) return words.unresolvedCurrentSpace;
            return "Current " + words.desktopQualifier + " Desktop is not mapped to a known profile. Cached profile is " +
                   std::to_string(cachedProfileID) + ".";
        case Code::activeSpaceChangedDuringObservation:
            return words.shownDesktopChangedDuringObservation;
        case Code::incompleteVisibleWindowObservation:
            return "Visible windows could not all be identified on the target Desktop; initialization was withheld.";
        case Code::focusTransitionSuperseded:
            return "A newer focus transition superseded this operation.";
    }
    return {};
}

}  // namespace

DesktopProfileError::DesktopProfileError(Code code, std::int64_t cachedProfileID)
    : code_(code), cachedProfileID_(cachedProfileID), description_(describe(code, cachedProfileID, DesktopProfileErrorWords{})) {}

std::string DesktopProfileError::description(const DesktopProfileErrorWords& words) const { return describe(code_, cachedProfileID_, words); }

std::string describeForUser(const std::exception& error, const DesktopProfileErrorWords& words) {
    if (const auto* profileError = dynamic_cast<const DesktopProfileError*>(&error)) return profileError->description(words);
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
