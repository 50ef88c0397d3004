// Find Window inside the palette: the hot key opens the level at once, as
// waiting, and the search starts when the snapshot it is checked against
// has loaded. Each request gets a fresh id; only the newest one of the open
// palette may fill the list, and a Return pressed while it runs waits for
// exactly that request.

#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"

#include <stdexcept>
#include <utility>

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

void CommandPaletteWindowController::showFindWindows() {
    if (lifecycle_.isVisible() && model_ && model_->level() == CommandPaletteModel::Level::windows) {
        dismiss();
        return;
    }
    if (isResizeSessionOpen()) cancelActiveResizeSession();
    show();
    if (!model_) return;
    // No search runs under this id: it only makes every earlier search
    // stale and shows the level as waiting until the snapshot is in.
    model_->pushWindows({});
    model_->windowSearchRequestID = collaborators_.uuids->makeUuid();
    model_->awaitingWindowResults = true;
    render();
    startsWindowSearchAfterSnapshot_ = true;
}

void CommandPaletteWindowController::openWindowSearch(bool keepingQuery) {
    if (!model_) return;
    const auto nativeSpaceID = model_->snapshot().desktop.nativeSpaceID;
    if (!nativeSpaceID) {
        dismiss();
        if (collaborators_.beep) collaborators_.beep();
        return;
    }
    const std::string typed = model_->query;
    model_->pushWindows({});
    const Uuid requestID = collaborators_.uuids->makeUuid();
    model_->windowSearchRequestID = requestID;
    model_->awaitingWindowResults = true;
    if (keepingQuery) {
        model_->query = typed;
        model_->selectedIndex = 0;
        model_->setSelectionFollowsActiveLayer(false);
    } else {
        clearSearchField();
    }
    render();
    if (panel_) panel_->contentView().makeSearchFieldFirstResponder();

    const auto& session = model_->snapshot().session;
    const std::optional<Uuid> activeLayerID = session ? session->activeLayerID : std::nullopt;
    auto completion = [weak = weak_from_this(), requestID, nativeSpaceID = *nativeSpaceID,
                       main = collaborators_.runtime.mainQueue()](DesktopWindowSearchResult result) {
        // Always a hop, never at once: the caller may still be inside the palette.
        main->async([weak, requestID, nativeSpaceID, result = std::move(result)] {
            if (const auto controller = weak.lock()) controller->finishWindowSearch(result, requestID, nativeSpaceID);
        });
    };
    if (!collaborators_.windowSearch) {
        // Nothing can search: the level closes as after any failed search.
        return completion(std::unexpected(std::make_exception_ptr(std::runtime_error("Window search is not available."))));
    }
    collaborators_.windowSearch(*nativeSpaceID, activeLayerID, std::move(completion));
}

void CommandPaletteWindowController::finishWindowSearch(const DesktopWindowSearchResult& result, const Uuid& requestID,
                                                        const std::string& nativeSpaceID) {
    if (!lifecycle_.isVisible() || !model_) return;
    const auto outcome = model_->finishWindowSearch(result, requestID, nativeSpaceID);
    switch (outcome.kind) {
    case CommandPaletteModel::WindowSearchOutcome::Kind::ignored: return;
    case CommandPaletteModel::WindowSearchOutcome::Kind::applied:
        render();
        if (std::exchange(retitlesAfterWindowSearch_, false)) refreshTitlesIfVisible();
        if (runsSelectionAfterWindowSearch_ == requestID) {
            runsSelectionAfterWindowSearch_.reset();
            runSelected();
        }
        return;
    case CommandPaletteModel::WindowSearchOutcome::Kind::dismiss:
        dismiss();
        if (outcome.beep && collaborators_.beep) collaborators_.beep();
        return;
    }
}

void CommandPaletteWindowController::refreshTitlesIfVisible() {
    refreshIfVisible();
    if (!lifecycle_.isVisible() || !model_ || model_->level() != CommandPaletteModel::Level::windows) return;
    // The search on its way may have read the titles before they changed.
    if (model_->awaitingWindowResults) {
        retitlesAfterWindowSearch_ = true;
        return;
    }
    const auto nativeSpaceID = model_->snapshot().desktop.nativeSpaceID;
    if (!nativeSpaceID || !collaborators_.windowSearch) return;
    const auto& session = model_->snapshot().session;
    const std::optional<Uuid> activeLayerID = session ? session->activeLayerID : std::nullopt;
    collaborators_.windowSearch(*nativeSpaceID, activeLayerID,
                                [weak = weak_from_this(), nativeSpaceID = *nativeSpaceID, main = collaborators_.runtime.mainQueue()](DesktopWindowSearchResult result) {
                                    main->async([weak, nativeSpaceID, result = std::move(result)] {
                                        if (const auto controller = weak.lock()) controller->finishWindowRetitling(result, nativeSpaceID);
                                    });
                                });
}

// A search that failed or answers for another Desktop changes nothing: the
// list stays as the user had it.
void CommandPaletteWindowController::finishWindowRetitling(const DesktopWindowSearchResult& result, const std::string& nativeSpaceID) {
    if (!result || !lifecycle_.isVisible() || !model_ || model_->snapshot().desktop.nativeSpaceID != nativeSpaceID) return;
    if (model_->retitleWindowResults(*result)) render();
}

}  // namespace corvane
