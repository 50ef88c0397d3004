#pragma once

// The one writer of other applications' window frames. It writes size and
// position in an order windows accept, waits for the window to settle,
// verifies the result against the Accessibility frame and, where the window
// server shows the window, against that frame too; it retries, gives a
// window that keeps a size of its own a fitted frame, and otherwise rolls the
// window back to the frame it found and throws WindowError cannotMoveWindow
// with diagnostics of what happened.
//
// A move runs entirely on the caller's thread and blocks it while it waits
// (through the injected sleeper). Callers serialise whole moves; the only
// state shared between moves is the memory of fitted frames, kept behind a
// short lock that is never held across an Accessibility call.

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/FittedPlacementMemory.hpp"
#include "CorvaneCore/system/WindowFrameAccessing.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class WindowFrameMover {
public:
    // Where the window server shows the window; absent when it cannot tell.
    using VisibleFrameProvider = std::function<std::optional<Rect>(const ManagedWindow&)>;
    // The area a fitted frame for this target must stay inside.
    using UsableAreaProvider = std::function<std::optional<Rect>(const Rect& target)>;
    using Sleeper = std::function<void(double seconds)>;

    struct Configuration {
        VisibleFrameProvider visibleFrameProvider{};
        UsableAreaProvider usableAreaProvider{};
        bool fitsConstrainedSizes = true;
        // One sample per entry, each after sleeping the entry's length.
        std::vector<double> verificationDelays{0, 0.03, 0.08, 0.16};
        int maximumAttempts = 2;
    };

    static constexpr double kFrameTolerance = 2.0;
    static constexpr double kPresentationDivergenceTolerance = 18.0;
    static constexpr std::size_t kMaximumFittedPlacements = 256;

    WindowFrameMover(Accessibility& accessibility, std::shared_ptr<WindowFrameAccessing> accessor, Configuration configuration,
                     Sleeper sleeper);

    // Moves the window to the target, or to the frame it accepted instead the
    // last time it was given this target. Throws the error of the last write.
    void move(const std::shared_ptr<ManagedWindow>& window, const Rect& target);

    WindowFrameAccessing& accessor() const { return *accessor_; }

    // The frame the window settled on the last time its own size limits
    // kept it from this target, if remembered.
    std::optional<Rect> fittedFrame(const ManagedWindow& window, const Rect& target) const;

private:
    struct Observation;

    // moveExactly and its steps.
    void moveExactly(const std::shared_ptr<ManagedWindow>& window, const Rect& target);
    void moveWithinSession(const std::shared_ptr<ManagedWindow>& window, const Rect& target, const Observation& before);
    void recoverFromFailure(const std::shared_ptr<ManagedWindow>& window, const Rect& target, const Observation& before,
                                         const WindowError& error);
    bool switchOffEnhancedUserInterface(const ManagedWindow& window);
    void unzoom(const ManagedWindow& window);
    std::optional<Rect> sampleObservedFrame(const ManagedWindow& window, bool visibleFrameExisted);
    void tryMove(const ManagedWindow& window, const Rect& target, int attempts, bool verifiesVisibleFrame);

    // The attempt loop and its waits. A refused write is what every window
    // with size increments answers before its fitted frame, so it comes
    // back as a value: the error of the failed move, none once the window
    // stands at the target.
    [[nodiscard]] std::optional<WindowError> performMove(const ManagedWindow& window, const Rect& target, std::optional<int> attempts,
                                                         bool verifiesVisibleFrame);
    bool waitForFrame(const Rect& target, const ManagedWindow& window, bool verifiesVisibleFrame);
    void waitForPositionToSettle(const ManagedWindow& window, const Rect& target);
    bool observesProbableMinimumSizeConstraint(const ManagedWindow& window, const Rect& target, bool preferringVisibleFrame);
    bool waitForZoomState(bool zoomed, const ManagedWindow& window);
    // Whether the window server shows the window over all of the usable
    // area around `place` while Accessibility has it at `place`: in full
    // screen or maximised, a state the system holds it in over the place
    // it keeps for it. Its place is then what is verified.
    bool isPresentedOverItsPlace(const Rect& place, const Rect& visible) const;
    // Whether the window server shows the window at `target`, or over it as above.
    bool showsAt(const Rect& target, const Rect& visible) const;
    void sleepFor(double seconds) const;
    std::optional<Rect> visibleFrame(const ManagedWindow& window) const;

    // Fitted frames.
    std::optional<Rect> fittedFrame(const WindowError& error, const std::optional<Rect>& frameBefore, const std::optional<Rect>& observedFrame,
                                    const Rect& target) const;
    static bool hasShownNoneOfTheWrites(const std::optional<Rect>& frameBefore, const Rect& observedFrame, const Rect& target);
    void rememberFittedFrame(const Rect& frame, const std::shared_ptr<ManagedWindow>& window, const Rect& target);
    void forgetFittedFrame(const ManagedWindow& window, const Rect& target);

    Accessibility* accessibility_;
    std::shared_ptr<WindowFrameAccessing> accessor_;
    Configuration configuration_;
    Sleeper sleeper_;
    StateLocked<FittedPlacementMemory> fittedPlacements_{FittedPlacementMemory(kFrameTolerance), "window-frame-mover.fitted-placements"};
};

}  // namespace corvane
