/*
 * Checks the report made when a window refuses a move, the frame comparison behind it, the error
 * texts and the confidence scale. One complete refused move serves as the baseline: tests copy it,
 * alter single fields and look at the resulting text or verdict. Frames are compared with a
 * tolerance of two points but printed as truncated whole numbers, so two frames can print
 * differently and still count as equal.
 */
#include "CorvaneCore/model/WindowMoveDiagnostics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/model/WindowIdentityConfidence.hpp"

namespace corvane {
namespace {

// A refused move whose rollback put the window back: a verified constraint.
WindowMoveDiagnostics refusedMove() {
    // The values satisfy the verdict together: the observed width of 900 misses the target of 800
    // by far more than two points, while the rollback is off by only 1 in x and 2 in height.
    return {
        .windowName = "Mail - Inbox",
        .role = "AXWindow",
        .subrole = "AXStandardWindow",
        .targetFrame = Rect(0, 0, 800, 600),
        .positionSettable = true,
        .sizeSettable = true,
        .positionError = AXError::success,
        .sizeError = AXError::success,
        .originalFrame = Rect(100, 100, 500, 400),
        .failedObservedFrame = Rect(0, 0, 900, 600),
        .rollbackObservedFrame = Rect(101, 100, 500, 402),
        .presentationGeometryDiverged = false,
    };
}

TEST(WindowMoveDiagnostics, DescriptionListsWhatIsKnown) {
    // Fractions are cut toward zero, so -20.7 prints as -20 where rounding down would give -21.
    // Missing roles read as unknown and the settable flags print even when false, but absent
    // results and frames leave no section.
    WindowMoveDiagnostics minimal{.windowName = "Mail", .targetFrame = Rect(10.9, -20.7, 300.2, 200.999)};
    EXPECT_EQ(minimal.description(),
              "The focused window could not be moved or resized. | Window: Mail | Role: unknown | Subrole: unknown | "
              "Target frame: x=10, y=-20, w=300, h=200 | AXPosition settable: false | AXSize settable: false");

    // Every optional section is filled, which fixes their order; the divergence note comes last
    // and appears only when the flag is true.
    auto full = refusedMove();
    full.sizeError = AXError::cannotComplete;
    full.presentationGeometryDiverged = true;
    EXPECT_EQ(full.description(),
              "The focused window could not be moved or resized. | Window: Mail - Inbox | Role: AXWindow | Subrole: AXStandardWindow | "
              "Target frame: x=0, y=0, w=800, h=600 | AXPosition settable: true | AXSize settable: true | AXPosition result: success | "
              "AXSize result: cannotComplete | Original frame: x=100, y=100, w=500, h=400 | Observed after failure: x=0, y=0, w=900, h=600 | "
              "Observed after rollback: x=101, y=100, w=500, h=402 | AX and WindowServer frames diverged");
}

TEST(WindowMoveDiagnostics, FrameTextWritesUnrepresentableValuesWithoutFailing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // NaN and the infinities have no integer form and are written as words. -0.4 is cut to zero
    // and must not print as "-0".
    EXPECT_EQ(frameText(Rect(nan, infinity, -infinity, -0.4)), "x=nan, y=inf, w=-inf, h=0");
    // 1e20 is beyond the 64-bit integer range of about 9.2e18, so a plain cast would not give
    // these digits.
    EXPECT_EQ(frameText(Rect(1e20, 0, 0, 0)), "x=100000000000000000000, y=0, w=0, h=0");
}

TEST(WindowMoveDiagnostics, FramesWithinTwoPointsAreApproximatelyEqual) {
    const Rect frame(100, 100, 500, 400);
    // A difference of exactly 2 still counts, in either direction and on all four components at
    // once.
    EXPECT_TRUE(areApproximatelyEqualFrames(frame, Rect(102, 98, 502, 398)));
    // One component beyond the limit is enough to fail: x is off by 2.5 here, and the height by
    // 2.5 below.
    EXPECT_FALSE(areApproximatelyEqualFrames(frame, Rect(102.5, 100, 500, 400)));
    EXPECT_FALSE(areApproximatelyEqualFrames(frame, Rect(100, 100, 500, 397.5)));
}

TEST(WindowMoveDiagnostics, VerifiedFrameConstraintNeedsEveryPieceOfEvidence) {
    struct Case {
        std::string name;
        std::function<void(WindowMoveDiagnostics&)> change;
        bool expected;
    };
    // Each case after the first removes or spoils one piece of evidence. In the case that reached
    // its target, the observed frame is off by 2 in x and 2 in height, which counts as arrival. In
    // the failed rollback, x is 103 against 100, one point past the tolerance.
    const std::vector<Case> cases{
        {"a refused move that rolled back", [](auto&) {}, true},
        {"diverged presentation geometry", [](auto& d) { d.presentationGeometryDiverged = true; }, false},
        {"position not settable", [](auto& d) { d.positionSettable = false; }, false},
        {"size not settable", [](auto& d) { d.sizeSettable = false; }, false},
        {"a position write that was not attempted", [](auto& d) { d.positionError.reset(); }, false},
        {"a size write that failed", [](auto& d) { d.sizeError = AXError::cannotComplete; }, false},
        {"no original frame", [](auto& d) { d.originalFrame.reset(); }, false},
        {"no frame read after the failure", [](auto& d) { d.failedObservedFrame.reset(); }, false},
        {"no frame read after the rollback", [](auto& d) { d.rollbackObservedFrame.reset(); }, false},
        {"the window reached its target after all", [](auto& d) { d.failedObservedFrame = Rect(2, 0, 800, 598); }, false},
        {"the rollback did not bring it back", [](auto& d) { d.rollbackObservedFrame = Rect(103, 100, 500, 400); }, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh baseline for each case keeps one change from leaking into the next.
        auto diagnostics = refusedMove();
        testCase.change(diagnostics);
        EXPECT_EQ(diagnostics.isVerifiedFrameConstraint(), testCase.expected);
    }
}

TEST(WindowError, DescribesEachCase) {
    // A refused move carries its whole diagnostics and takes its text from them, so the expected
    // string is built from the same baseline.
    const std::vector<std::pair<WindowError, std::string>> cases{
        {WindowError::ambiguousFocusedWindow("two candidates"), "Could not safely resolve the focused window in the tracked stack: two candidates."},
        {WindowError::focusNotConfirmed("Mail - Inbox"), "Could not confirm focused-window and front-order convergence for Mail - Inbox."},
        {WindowError::unknownWorkArea(-3), "Unknown work area: -3."},
        {WindowError::accessibilityNotTrusted(), "Accessibility permission is not enabled for this process."},
        {WindowError::noFocusedApplication(), "No focused application was found."},
        {WindowError::noFocusedWindow(), "No focused window was found."},
        {WindowError::cannotMoveWindow(refusedMove()), refusedMove().description()},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.description(), text);
        // Code that catches the error as a plain exception must see the same text; STREQ compares
        // the characters and not the pointers.
        EXPECT_STREQ(error.what(), text.c_str());
    }
}

TEST(WindowIdentityConfidence, IsBuiltOnlyFromZeroToFour) {
    EXPECT_EQ(windowIdentityConfidence(0), WindowIdentityConfidence::none);
    EXPECT_EQ(windowIdentityConfidence(4), WindowIdentityConfidence::exact);
    // Numbers outside the range give no value and are not clamped to the nearest level.
    EXPECT_EQ(windowIdentityConfidence(-1), std::nullopt);
    EXPECT_EQ(windowIdentityConfidence(5), std::nullopt);
    // The levels compare by strength, so code may test them against a minimum.
    EXPECT_LT(WindowIdentityConfidence::weak, WindowIdentityConfidence::medium);
}

}  // namespace
}  // namespace corvane
