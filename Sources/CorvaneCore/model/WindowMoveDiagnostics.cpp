/*
 * Writes the account of a failed window move as one line of text and judges from the same facts
 * whether the application refused the frame. That judgement compares frames with a tolerance
 * rather than exactly, while the text shows whole numbers, so two frames that print differently
 * may still count as equal.
 */
#include "CorvaneCore/model/WindowMoveDiagnostics.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace corvane {
namespace {

// In points, applied to each of the four values separately and inclusive: 100 and 102 match, 100
// and 102.5 do not.
constexpr double kFrameTolerance = 2.0;

// NaN and the infinities are answered first because converting them to an integer is undefined.
// Other values lose their fraction toward zero: 300.9 gives "300" and -10.7 gives "-10".
std::string wholeNumberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    const double truncated = std::trunc(value);
    if (truncated == 0) return "0";  // never "-0"
    // Doubles of 2^63 and beyond do not fit an integer; their text is exact anyway.
    if (std::fabs(truncated) < 9.2e18) return std::to_string(static_cast<std::int64_t>(truncated));
    // The largest double has 309 digits before the point, so sign and terminator fit with room to
    // spare.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", truncated);
    return buffer;
}

std::string orUnknown(const std::string& text) { return text.empty() ? "unknown" : text; }

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string frameText(const Rect& frame) {
    return "x=" + wholeNumberText(frame.minX()) + ", y=" + wholeNumberText(frame.minY()) + ", w=" + wholeNumberText(frame.width()) +
           ", h=" + wholeNumberText(frame.height());
}

bool areApproximatelyEqualFrames(const Rect& a, const Rect& b) {
    // A NaN in either frame makes its comparison false, so such frames never match.
    return std::fabs(a.minX() - b.minX()) <= kFrameTolerance && std::fabs(a.minY() - b.minY()) <= kFrameTolerance &&
           std::fabs(a.width() - b.width()) <= kFrameTolerance && std::fabs(a.height() - b.height()) <= kFrameTolerance;
}

std::string WindowMoveDiagnostics::description() const {
    std::vector<std::string> lines{
        "The focused window could not be moved or resized.",
        "Window: " + windowName,
        "Role: " + orUnknown(role),
        "Subrole: " + orUnknown(subrole),
        "Target frame: " + frameText(targetFrame),
        "AXPosition settable: " + boolText(positionSettable),
        "AXSize settable: " + boolText(sizeSettable),
    };
    // Lines from here on appear only for what is known, so a missing line means no value was
    // recorded.
    if (positionError) lines.push_back("AXPosition result: " + name(*positionError));
    if (sizeError) lines.push_back("AXSize result: " + name(*sizeError));
    if (originalFrame) lines.push_back("Original frame: " + frameText(*originalFrame));
    if (failedObservedFrame) lines.push_back("Observed after failure: " + frameText(*failedObservedFrame));
    if (rollbackObservedFrame) lines.push_back("Observed after rollback: " + frameText(*rollbackObservedFrame));
    if (presentationGeometryDiverged) lines.emplace_back("AX and WindowServer frames diverged");

    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) text += " | ";
        text += line;
    }
    return text;
}

bool WindowMoveDiagnostics::isVerifiedFrameConstraint() const {
    if (presentationGeometryDiverged || !positionSettable || !sizeSettable) return false;
    // An empty optional is unequal to success, so a write that was not attempted also ends here.
    if (positionError != AXError::success || sizeError != AXError::success) return false;
    if (!originalFrame || !failedObservedFrame || !rollbackObservedFrame) return false;
    // For example, with a target width of 300, an observed width of 400, and an original width of
    // 500 that reads 501 after rollback, the result is true, provided the other values agree. Had
    // 301 been observed, the target would count as reached and the result would be false.
    return !areApproximatelyEqualFrames(*failedObservedFrame, targetFrame) && areApproximatelyEqualFrames(*rollbackObservedFrame, *originalFrame);
}

}  // namespace corvane
