#pragma once

// The user-interface side of the layer curtain and the window covers: puts
// an opaque panel over a display while its layers switch and transparent
// panels over single windows while they come back from the Dock, waits off
// the main thread until the window server shows every window of the settle
// where it belongs (or a time limit passes), then fades the panels out.
// Generations decide which fade applies: a dismissal that a newer curtain
// overtook does nothing. Panels and fields are touched on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/layers/LayerCurtainPanel.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/workspace/LayerCurtainHandlers.hpp"
#include "CorvaneCore/workspace/LayerCurtainSettle.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class AppLog;

class LayerCurtainController : public std::enable_shared_from_this<LayerCurtainController> {
public:
    // A caller off the main thread waits at most this long for its curtain
    // or cover to show, then goes on.
    static constexpr double kPresentHandoffTimeout = 0.15;
    static constexpr double kCurtainSettleLimit = 1.0;
    static constexpr double kCoverSettleLimit = 0.6;
    static constexpr double kSettlePollInterval = 0.015;
    static constexpr double kCurtainFadeSeconds = 0.1;
    static constexpr double kCoverFadeSeconds = 0.15;
    // A cover nobody dismissed goes by itself after this long, so a lost
    // dismissal never leaves a panel over a window for good.
    static constexpr double kUndismissedCoverLifetime = 5.0;

    struct Collaborators {
        Runtime& runtime;
        const AppLog& log;
        std::function<std::shared_ptr<LayerCurtainPanel>(const LayerCurtainPanelContent&)> makePanel;
        // The window server's on-screen list, read for every settle check.
        std::function<std::vector<DebugWindowSnapshot>()> windowList;
        std::function<bool(std::int32_t pid)> isApplicationRunning;
        // The system's accent colour, for draw-in outlines.
        std::function<OverlayColor()> systemAccent{};
    };

    static std::shared_ptr<LayerCurtainController> make(Collaborators collaborators);

    // The four callbacks the model runtime calls. The presenting ones run at
    // once on the main thread and otherwise wait briefly for it; dismissals
    // always queue behind the presentation that preceded them.
    LayerCurtainHandlers handlers();

    void present(const LayerCurtain& curtain);
    void dismiss(const LayerCurtainSettle& settle);
    void presentWindow(const LayerWindowCover& cover);
    void dismissWindows(const LayerCurtainSettle& settle);
    void fade(std::uint64_t expectedGeneration, double waited);

    bool hasCurtain() const { return panel_ != nullptr; }
    std::size_t windowCoverCount() const { return windowPanels_.size(); }

private:
    explicit LayerCurtainController(Collaborators collaborators);

    struct SettleWait {
        double waited = 0;
        std::vector<LayerCurtainSettle::UnsettledWindow> unsettled;
    };
    // Polls the window list until the settle is reached or `limit` passes.
    static SettleWait waitForSettle(Runtime& runtime, const std::function<std::vector<DebugWindowSnapshot>()>& windowList,
                                    const LayerCurtainSettle& settle, double limit);

    LayerCurtainScene sceneFor(const std::vector<LayerCurtainCard>& cards, const Point& origin, const AppearanceSettings& appearance) const;
    void presentOnMain(std::function<void(LayerCurtainController&)> work);
    void traceGaveUpWaiting(const LayerCurtainSettle& settle, const std::vector<LayerCurtainSettle::UnsettledWindow>& unsettled) const;
    void removeWindowPanels(std::vector<std::shared_ptr<LayerCurtainPanel>> panels);

    Collaborators collaborators_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<DispatchQueue> settleQueue_;

    std::shared_ptr<LayerCurtainPanel> panel_;
    std::uint64_t generation_ = 0;
    double presentedAt_ = 0;
    std::vector<std::shared_ptr<LayerCurtainPanel>> windowPanels_;
    std::uint64_t windowGeneration_ = 0;
};

// The "windows" detail of a curtain that gave up waiting: per unsettled
// window its number, where it is and where it should be.
std::string layerCurtainUnsettledWindowsText(const LayerCurtainSettle& settle, const std::vector<LayerCurtainSettle::UnsettledWindow>& unsettled);

}  // namespace corvane
