/*
 * Covers a display or single windows with panels while windows move, and takes them away once the
 * window list matches the requested settle or time runs out. Calls enter through the callbacks
 * from handlers(), which hop to the main queue; there a scene is built, a panel made and shown. A
 * dismissal polls the window list on the settle queue, then returns to the main queue to start the
 * fade. One curtain lives in panel_ and any number of covers in windowPanels_, each with its own
 * generation counter that tells a returning dismissal whether something newer was presented
 * meanwhile.
 */
#include "CorvaneCore/layers/LayerCurtainController.hpp"

#include <algorithm>

#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

namespace {

constexpr const char* kSettleQueueLabel = "corvane.layer-curtain.settle";

// Prints min x, min y, width and height in that order; the last two are a size, not the opposite
// corner.
std::string rectText(const Rect& rect) {
    return "(" + AppLog::shortestDecimalText(rect.minX()) + ", " + AppLog::shortestDecimalText(rect.minY()) + ", " +
           AppLog::shortestDecimalText(rect.width()) + ", " + AppLog::shortestDecimalText(rect.height()) + ")";
}

std::string boolText(bool value) { return value ? "true" : "false"; }

// The cast cuts off the fraction instead of rounding, so 0.0159 seconds gives "15".
std::string milliseconds(double seconds) { return std::to_string(static_cast<std::int64_t>(seconds * 1000)); }

}  // namespace

std::string layerCurtainUnsettledWindowsText(const LayerCurtainSettle& settle, const std::vector<LayerCurtainSettle::UnsettledWindow>& unsettled) {
    std::string text;
    for (const auto& window : unsettled) {
        if (!text.empty()) text += ";";
        // A window without an entry in appearingFrames has no frame to reach, so its target is
        // written as "off-screen"; on the left of the arrow the same word means the window has no
        // bounds now.
        const auto expected = settle.appearingFrames.find(window.windowID);
        text += std::to_string(window.windowID) + ":" + (window.bounds ? rectText(*window.bounds) : "off-screen") + "->" +
                (expected != settle.appearingFrames.end() ? rectText(expected->second) : "off-screen");
    }
    return text;
}

std::shared_ptr<LayerCurtainController> LayerCurtainController::make(Collaborators collaborators) {
    // The constructor is private, so std::make_shared cannot reach it. The object must be owned by
    // a shared_ptr from the start, because weak_from_this() yields an empty pointer otherwise and
    // every queued block would do nothing.
    return std::shared_ptr<LayerCurtainController>(new LayerCurtainController(std::move(collaborators)));
}

LayerCurtainController::LayerCurtainController(Collaborators collaborators)
    : collaborators_(std::move(collaborators)),
      mainQueue_(collaborators_.runtime.mainQueue()),
      settleQueue_(collaborators_.runtime.makeConcurrentQueue(kSettleQueueLabel, 2, QualityOfService::userInteractive)) {}

LayerCurtainHandlers LayerCurtainController::handlers() {
    // Whoever stores the callbacks does not keep the controller alive through them; once it is
    // gone, they do nothing.
    const std::weak_ptr<LayerCurtainController> weak = weak_from_this();
    return {
        .present = [weak](const LayerCurtain& curtain) {
            if (const auto self = weak.lock()) self->presentOnMain([curtain](LayerCurtainController& controller) { controller.present(curtain); });
        },
        .dismiss = [weak, main = mainQueue_](const LayerCurtainSettle& settle) {
            main->async([weak, settle] {
                if (const auto self = weak.lock()) self->dismiss(settle);
            });
        },
        .presentWindow = [weak](const LayerWindowCover& cover) {
            if (const auto self = weak.lock()) self->presentOnMain([cover](LayerCurtainController& controller) { controller.presentWindow(cover); });
        },
        .dismissWindow = [weak, main = mainQueue_](const LayerCurtainSettle& settle) {
            main->async([weak, settle] {
                if (const auto self = weak.lock()) self->dismissWindows(settle);
            });
        },
    };
}

void LayerCurtainController::presentOnMain(std::function<void(LayerCurtainController&)> work) {
    // Queueing and then waiting here would block the very thread that has to run the work, until
    // the timeout.
    if (collaborators_.runtime.isMainThread()) {
        work(*this);
        return;
    }
    // The model waits briefly so the curtain is up before windows move; a
    // busy main thread shows it late rather than stalling the switch.
    const auto shown = collaborators_.runtime.makeSemaphore(0);
    // The block may run after the caller has given up and returned, so it owns the work and holds
    // the semaphore itself instead of referring to the caller's locals.
    mainQueue_->async([weak = weak_from_this(), work = std::move(work), shown] {
        if (const auto self = weak.lock()) work(*self);
        // Signalled even when the controller is gone, so that the caller does not sit out the
        // whole timeout for nothing.
        shown->signal();
    });
    shown->waitGivingUpAfter(kPresentHandoffTimeout);
}

LayerCurtainScene LayerCurtainController::sceneFor(const std::vector<LayerCurtainCard>& cards, const Point& origin,
                                                   const AppearanceSettings& appearance) const {
    const OverlayColor accent = collaborators_.systemAccent ? collaborators_.systemAccent() : OverlayColor::defaultAccent();
    return layerCurtainScene(cards, origin, appearance, accent, collaborators_.isApplicationRunning);
}

void LayerCurtainController::present(const LayerCurtain& curtain) {
    // Counted up before anything else, so a dismissal still waiting for the previous curtain
    // cannot take this one: it captured 1, finds 2 in fade() and returns.
    ++generation_;
    presentedAt_ = collaborators_.runtime.uptime();
    // The previous curtain goes at once, even in the middle of its fade, so at most one curtain
    // panel is held.
    if (panel_) {
        panel_->close();
        panel_.reset();
    }
    std::vector<LayerCurtainCard> cards = curtain.cards;
    // A curtain without cards still shows one per WorkArea. These carry only a frame, so they have
    // no icon and no label.
    if (cards.empty()) {
        for (const Rect& frame : curtain.workAreaFrames()) cards.push_back({.frame = frame});
    }
    LayerCurtainScene scene = sceneFor(cards, curtain.frame.origin, curtain.appearance);
    scene.background = layer_curtain_color::kBackdrop;
    scene.layerName = curtain.render.activeLayerName.value_or("");
    panel_ = collaborators_.makePanel({.isCurtain = true, .frame = curtain.frame, .scene = std::move(scene)});
    // Without a panel hasCurtain() stays false, and the dismissal that follows ends at the panel
    // check in fade().
    if (!panel_) return;
    panel_->show();
    collaborators_.log.trace("layer.curtain.presented", {},
                             {{"workAreaCount", std::to_string(curtain.render.workAreas.size())},
                              {"visible", boolText(panel_->isVisible())},
                              {"onActiveSpace", boolText(panel_->isOnActiveSpace())},
                              {"screen", panel_->screenName().value_or("none")},
                              {"windowNumber", std::to_string(panel_->windowNumber())}},
                             collaborators_.log.desktop());
}

// Static, and given all it needs, because it runs on the settle queue where the controller's
// fields must not be touched. Each round replaces `unsettled`, so the result holds the last
// reading, and an empty list means the settle was reached. `limit` must be above zero: otherwise
// the list is never read and the empty result would pass for settled.
LayerCurtainController::SettleWait LayerCurtainController::waitForSettle(Runtime& runtime,
                                                                         const std::function<std::vector<DebugWindowSnapshot>()>& windowList,
                                                                         const LayerCurtainSettle& settle, double limit) {
    const double start = runtime.uptime();
    SettleWait wait;
    while (runtime.uptime() < start + limit) {
        wait.unsettled = settle.unsettled(windowList ? windowList() : std::vector<DebugWindowSnapshot>{});
        if (wait.unsettled.empty()) break;
        // The limit is tested only between rounds, so the wait can overrun it by one list read and
        // one sleep. With 1.0 seconds and steps of 0.015 there are at most 67 reads.
        runtime.sleep(kSettlePollInterval);
    }
    wait.waited = runtime.uptime() - start;
    return wait;
}

void LayerCurtainController::dismiss(const LayerCurtainSettle& settle) {
    // Read on the main thread before the wait starts; reading it afterwards would give the number
    // of a newer curtain and fade that one.
    const std::uint64_t expected = generation_;
    // The list callback is copied, so polling goes on without the controller. The runtime is
    // captured by reference and must outlive every block queued here.
    settleQueue_->async([weak = weak_from_this(), &runtime = collaborators_.runtime, windowList = collaborators_.windowList, settle, expected,
                         main = mainQueue_] {
        const SettleWait wait = waitForSettle(runtime, windowList, settle, kCurtainSettleLimit);
        main->async([weak, settle, expected, wait] {
            const auto self = weak.lock();
            if (!self) return;
            // Logged before fade() compares generations, so a wait that ran out is recorded even
            // when a newer curtain has taken over.
            if (!wait.unsettled.empty()) self->traceGaveUpWaiting(settle, wait.unsettled);
            self->fade(expected, wait.waited);
        });
    });
}

void LayerCurtainController::traceGaveUpWaiting(const LayerCurtainSettle& settle,
                                                const std::vector<LayerCurtainSettle::UnsettledWindow>& unsettled) const {
    collaborators_.log.trace("layer.curtain.gave-up-waiting", {}, {{"windows", layerCurtainUnsettledWindowsText(settle, unsettled)}},
                             collaborators_.log.desktop());
}

void LayerCurtainController::fade(std::uint64_t expectedGeneration, double waited) {
    if (expectedGeneration != generation_ || !panel_) return;
    // settleMs measures the polling alone, while coveredMs runs from present() to the start of the
    // fade and so includes the time spent in queues.
    collaborators_.log.trace("layer.curtain.dismissed", {},
                             {{"settleMs", milliseconds(waited)}, {"coveredMs", milliseconds(collaborators_.runtime.uptime() - presentedAt_)}},
                             collaborators_.log.desktop());
    // The panel keeps its completion until the fade ends, which a quit may
    // cut short: a completion holding the panel would keep the panel, and
    // everything it holds, alive through itself for good.
    panel_->fadeOut(kCurtainFadeSeconds, [weak = weak_from_this(), fading = std::weak_ptr<LayerCurtainPanel>(panel_)] {
        const auto self = weak.lock();
        // present() may have installed another panel during the fade. Only the panel that faded is
        // dropped; without the comparison its completion would release the new curtain.
        if (self && self->panel_ && self->panel_ == fading.lock()) self->panel_.reset();
    });
}

// Covers add up instead of replacing one another. The card's own origin is subtracted, so it lands
// at 0, 0 of a panel of exactly its size.
void LayerCurtainController::presentWindow(const LayerWindowCover& cover) {
    ++windowGeneration_;
    LayerCurtainScene scene = sceneFor({cover.card}, cover.card.frame.origin, cover.appearance);
    scene.background = layer_curtain_color::kClear;
    const auto panel = collaborators_.makePanel({.isCurtain = false, .frame = cover.card.frame, .scene = std::move(scene)});
    if (!panel) return;
    windowPanels_.push_back(panel);
    panel->show();
    // The timer is not cancelled by an earlier dismissal; it then finds the panel no longer listed
    // and removes nothing.
    mainQueue_->asyncAfter(kUndismissedCoverLifetime, [weak = weak_from_this(), panel] {
        if (const auto self = weak.lock()) self->removeWindowPanels({panel});
    });
}

void LayerCurtainController::dismissWindows(const LayerCurtainSettle& settle) {
    if (windowPanels_.empty()) return;
    const std::vector<std::shared_ptr<LayerCurtainPanel>> captured = windowPanels_;
    const std::uint64_t expected = windowGeneration_;
    settleQueue_->async([weak = weak_from_this(), &runtime = collaborators_.runtime, windowList = collaborators_.windowList, settle, captured,
                         expected, main = mainQueue_] {
        // The result is ignored: covers go whether or not the windows settled, and no trace is
        // written.
        waitForSettle(runtime, windowList, settle, kCoverSettleLimit);
        // The hold follows a timeout as well, so with the default hold a cover stays about 0.6 +
        // 0.15 = 0.75 seconds after polling begins.
        runtime.sleep(settle.holdAfterSettle);
        main->async([weak, captured, expected] {
            const auto self = weak.lock();
            if (!self) return;
            // Covers presented after this dismissal was asked for stay for
            // their own dismissal, unless nothing new came meanwhile.
            self->removeWindowPanels(self->windowGeneration_ == expected ? self->windowPanels_ : captured);
        });
    });
}

// The list is taken by value because dismissWindows() may pass windowPanels_ itself, and erasing
// from it would invalidate a loop running over it.
void LayerCurtainController::removeWindowPanels(std::vector<std::shared_ptr<LayerCurtainPanel>> panels) {
    for (const auto& panel : panels) {
        const auto found = std::find(windowPanels_.begin(), windowPanels_.end(), panel);
        // The timer and a dismissal can both name the same panel; whichever comes second skips it,
        // so it is faded once.
        if (found == windowPanels_.end()) continue;
        // Taken off the list as the fade starts, so windowCoverCount() falls at once and the
        // completion has nothing left to do.
        windowPanels_.erase(found);
        panel->fadeOut(kCoverFadeSeconds, [] {});
    }
}

}  // namespace corvane
