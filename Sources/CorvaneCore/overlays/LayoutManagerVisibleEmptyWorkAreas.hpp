#pragma once

// The backgrounds that mark empty WorkAreas on every display, the model's
// side: for the Desktop each display shows, its active layer as the
// background view draws it.

#include <optional>
#include <vector>

#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class LayoutModelAccess;
struct LayoutModelCollaborators;
struct VisibleEmptyWorkAreaPresentation;

class LayoutManagerVisibleEmptyWorkAreas {
public:
    explicit LayoutManagerVisibleEmptyWorkAreas(LayoutModelAccess& model);

    // On the model queue only; from anywhere else the process stops. One
    // presentation per display whose current Desktop is initialized, proven
    // visible and has an empty WorkArea in its active layer, in the order of
    // the displays' current Spaces.
    std::vector<VisibleEmptyWorkAreaPresentation> visibleEmptyWorkAreaPresentations() const;

private:
    // The empty-WorkArea background of the Desktop shown as that Space.
    std::optional<VisibleEmptyWorkAreaPresentation> visibleEmptyWorkAreaPresentation(const NativeSpaceSnapshot& topology,
                                                                                     const NativeSpaceInfo& space) const;

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
