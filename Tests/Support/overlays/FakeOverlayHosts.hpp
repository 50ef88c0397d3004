/*
 * Supplies three overlay hosts that keep their arguments instead of drawing, and a bundle whose
 * factories hand those same hosts to the code under test. The test holds the bundle, passes on its
 * factories, runs the code and then reads the hosts' fields. The persistent host also models being
 * shown or hidden, while the preview and notice hosts keep just their history and a count of
 * hides.
 */
#pragma once

// Recording overlay hosts for tests of what drives them: each remembers the
// calls it received and answers its read-only state from fields a test sets.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/overlays/OverlayHostFactories.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"

namespace corvane::testing {

// The text log gives the order of the presentation calls, and the typed lists hold their
// arguments. Resizing changes and handler setters update their fields without adding to the text
// log.
class FakeOverlayPersistentHost : public OverlayPersistentHosting {
public:
    struct Applied {
        OverlayRenderSnapshot render;
        OverlayScreenResolution resolution;
        OverlayWindowCollectionBehavior collectionBehavior = 0;
        AppearanceSettings appearance;
        bool revealsStackBar = false;
        double duration = 0;
    };

    // History of applied renders, in order; hiding leaves it intact, so its last entry does not
    // prove that something is still shown.
    std::vector<Applied> applied;
    std::vector<std::vector<OverlayPersistentHostBackground>> replacedBackgrounds;
    std::vector<std::vector<Rect>> cutoutUpdates;
    std::vector<std::string> calls;
    bool isResizing = false;
    // Handlers given by the code under test are stored so that a test can call them as if the user
    // had acted. They are empty until set, and calling an empty one throws, so the setter must
    // have run first.
    ResizeControlHandler onResizeControl;
    StackBarSelectionHandler onStackBarSelection;
    StackBarReorderHandler onStackBarReorder;
    StackBarMoveHandler onStackBarMove;
    DragDestinationsLoader loadDragDestinations;
    // What the read-only state answers; `apply` sets it, `hidePersistent` clears it.
    std::optional<OverlayScreenResolution> shownResolution;
    std::optional<OverlayWindowCollectionBehavior> shownCollectionBehavior;

    void apply(const OverlayRenderSnapshot& renderSnapshot, const OverlayScreenResolution& resolution,
               OverlayWindowCollectionBehavior collectionBehavior, const AppearanceSettings& appearance,
               bool revealsStackBar, double duration) override {
        calls.push_back("apply");
        applied.push_back({renderSnapshot, resolution, collectionBehavior, appearance, revealsStackBar, duration});
        // These two fields are set together here and cleared together on hiding, so the state
        // queries below agree with the latest of the two calls.
        shownResolution = resolution;
        shownCollectionBehavior = collectionBehavior;
    }
    void hidePersistent() override {
        calls.push_back("hidePersistent");
        shownResolution.reset();
        shownCollectionBehavior.reset();
    }
    void replaceBackgrounds(const std::vector<OverlayPersistentHostBackground>& backgrounds,
                            const AppearanceSettings&) override {
        // The appearance argument is dropped, and what counts as shown does not change: replacing
        // backgrounds on a hidden host leaves it hidden.
        calls.push_back("replaceBackgrounds");
        replacedBackgrounds.push_back(backgrounds);
    }
    void validateBackgrounds() override { calls.push_back("validateBackgrounds"); }
    void updateCutoutFrames(const std::vector<Rect>& frames) override {
        calls.push_back("updateCutoutFrames");
        cutoutUpdates.push_back(frames);
    }
    std::optional<OverlayScreenResolution> currentResolution() const override { return shownResolution; }
    std::optional<OverlayWindowCollectionBehavior> currentCollectionBehavior() const override {
        return shownCollectionBehavior;
    }
    // Visibility is derived from the resolution instead of having a flag of its own, so a test
    // that sets the resolution field directly also makes the host count as visible.
    bool hasVisiblePresentation() const override { return shownResolution.has_value(); }
    void setResizing(bool value) override { isResizing = value; }
    void setOnResizeControl(ResizeControlHandler handler) override { onResizeControl = std::move(handler); }
    void setOnStackBarSelection(StackBarSelectionHandler handler) override { onStackBarSelection = std::move(handler); }
    void setOnStackBarReorder(StackBarReorderHandler handler) override { onStackBarReorder = std::move(handler); }
    void setOnStackBarMove(StackBarMoveHandler handler) override { onStackBarMove = std::move(handler); }
    void setLoadDragDestinations(DragDestinationsLoader loader) override { loadDragDestinations = std::move(loader); }
};

// Shows and hides are kept apart here with no common log, so a test can tell how many of each
// happened but not how they interleaved.
class FakeOverlayLayoutPreviewHost : public OverlayLayoutPreviewHosting {
public:
    struct Shown {
        std::vector<WorkAreaGeometry> geometries;
        std::optional<std::int64_t> selectedWorkAreaID;
        OverlayScreenResolution resolution;
        double duration = 0;
    };
    std::vector<Shown> shown;
    std::vector<std::vector<Rect>> cutoutUpdates;
    int hides = 0;

    void show(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID,
              const OverlayScreenResolution& resolution, const AppearanceSettings&, double duration) override {
        // The appearance is left out of the record; the arguments are copied, so later changes by
        // the caller do not alter it.
        shown.push_back({geometries, selectedWorkAreaID, resolution, duration});
    }
    // Counts the request even if nothing was shown before, and keeps the earlier records.
    void hideLayoutPreview() override { ++hides; }
    void updateCutoutFrames(const std::vector<Rect>& frames) override { cutoutUpdates.push_back(frames); }
};

// Works like the preview host: one record for each notice shown and a plain counter for hides.
class FakeOverlayNoticeHost : public OverlayNoticeHosting {
public:
    struct Shown {
        WorkspaceNoticeState notice;
        OverlayScreenResolution resolution;
        double duration = 0;
    };
    std::vector<Shown> shown;
    int hides = 0;

    void show(const WorkspaceNoticeState& notice, const OverlayScreenResolution& resolution, double duration) override {
        shown.push_back({notice, resolution, duration});
    }
    void hideNotice() override { ++hides; }
};

// One of each, handed out by the factories below.
struct FakeOverlayHosts {
    // The hosts exist as soon as the bundle does, so a test can script them before any factory
    // runs. Copying the bundle copies the pointers, and both copies then share the same hosts.
    std::shared_ptr<FakeOverlayPersistentHost> persistent = std::make_shared<FakeOverlayPersistentHost>();
    std::shared_ptr<FakeOverlayLayoutPreviewHost> layoutPreview = std::make_shared<FakeOverlayLayoutPreviewHost>();
    std::shared_ptr<FakeOverlayNoticeHost> notice = std::make_shared<FakeOverlayNoticeHost>();

    OverlayHostFactories factories() const {
        // Each closure holds its own reference, so the factories remain usable after the bundle is
        // gone. Calling one twice returns the same host, with its history continuing. Putting a
        // different host into the bundle later does not affect factories already taken. The
        // explicit conversion makes the closure return the interface pointer.
        return {[host = persistent] { return std::shared_ptr<OverlayPersistentHosting>(host); },
                [host = layoutPreview] { return std::shared_ptr<OverlayLayoutPreviewHosting>(host); },
                [host = notice] { return std::shared_ptr<OverlayNoticeHosting>(host); }};
    }
};

}  // namespace corvane::testing
