/*
 * Accepts the overlay controller's drawing calls and discards nearly all of them. The persistent
 * host alone has state: apply stores where and how it was shown, hidePersistent clears that, and
 * the three queries read it back. The layout preview and notice hosts keep nothing. The factory
 * function at the end bundles the three kinds for the app's services.
 */
#pragma once

// Overlay hosts that draw nothing, for a start-up without a display: the
// overlay controller decides everything as usual and no window appears.
// They remember only what the controller reads back.

#include <optional>

#include "CorvaneCore/overlays/OverlayHostFactories.hpp"

namespace corvane::testing {

class NoOverlayPersistentHost final : public OverlayPersistentHosting {
public:
    void apply(const OverlayRenderSnapshot&, const OverlayScreenResolution& resolution, OverlayWindowCollectionBehavior collectionBehavior,
               const AppearanceSettings&, bool, double) override {
        // A second apply replaces both values together, so the queries describe the latest call.
        shown_ = {resolution, collectionBehavior};
    }
    void hidePersistent() override { shown_.reset(); }
    // Doesn't touch shown_, so new backgrounds neither show a hidden host nor hide a visible one.
    void replaceBackgrounds(const std::vector<OverlayPersistentHostBackground>&, const AppearanceSettings&) override {}
    void validateBackgrounds() override {}
    void updateCutoutFrames(const std::vector<Rect>&) override {}
    std::optional<OverlayScreenResolution> currentResolution() const override {
        // The value is wrapped in an optional so that both branches of the conditional can share a
        // type with nullopt.
        return shown_ ? std::optional(shown_->resolution) : std::nullopt;
    }
    std::optional<OverlayWindowCollectionBehavior> currentCollectionBehavior() const override {
        return shown_ ? std::optional(shown_->collectionBehavior) : std::nullopt;
    }
    bool hasVisiblePresentation() const override { return shown_.has_value(); }
    void setResizing(bool) override {}
    // The handlers set here and below are dropped, so this host never reports a resize or a
    // stack-bar action; a test that needs one has to supply its own host.
    void setOnResizeControl(ResizeControlHandler) override {}
    void setOnStackBarSelection(StackBarSelectionHandler) override {}
    void setOnStackBarReorder(StackBarReorderHandler) override {}
    void setOnStackBarMove(StackBarMoveHandler) override {}
    void setLoadDragDestinations(DragDestinationsLoader) override {}

private:
    struct Shown {
        OverlayScreenResolution resolution;
        OverlayWindowCollectionBehavior collectionBehavior = 0;
    };
    // Empty means hidden. Visibility, resolution and collection behavior all come from this one
    // value, so they can't disagree: after hidePersistent both queries return nullopt and
    // hasVisiblePresentation is false.
    std::optional<Shown> shown_;
};

class NoOverlayLayoutPreviewHost final : public OverlayLayoutPreviewHosting {
public:
    void show(const std::vector<WorkAreaGeometry>&, std::optional<std::int64_t>, const OverlayScreenResolution&, const AppearanceSettings&,
              double) override {}
    void hideLayoutPreview() override {}
    void updateCutoutFrames(const std::vector<Rect>&) override {}
};

class NoOverlayNoticeHost final : public OverlayNoticeHosting {
public:
    void show(const WorkspaceNoticeState&, const OverlayScreenResolution&, double) override {}
    void hideNotice() override {}
};

inline OverlayHostFactories drawNothingOverlayHostFactories() {
    // Each call of a factory makes a new host, so what one persistent host has shown doesn't
    // appear in another.
    return {.makePersistentHost = [] { return std::make_shared<NoOverlayPersistentHost>(); },
            .makeLayoutPreviewHost = [] { return std::make_shared<NoOverlayLayoutPreviewHost>(); },
            .makeNoticeHost = [] { return std::make_shared<NoOverlayNoticeHost>(); }};
}

}  // namespace corvane::testing
