#pragma once

#include "CorvanePlatform/SpaceFramework.hpp"

#include <memory>

namespace corvane {

class SimDesktop;

// The Space framework over the simulated desktop. Whether the framework or
// only the process image can be opened, which functions are missing and
// which answers are replaced (missing or malformed) are knobs of the world,
// read at every lookup and call.
class SimSpaceFramework final : public SpaceFramework {
public:
    explicit SimSpaceFramework(std::shared_ptr<SimDesktop> world) : world_(std::move(world)) {}

    std::shared_ptr<SpaceFrameworkImage> openFramework(std::string_view path) override;
    std::shared_ptr<SpaceFrameworkImage> openProcessImage() override;

private:
    std::shared_ptr<SimDesktop> world_;
};

class SimSpaceFrameworkImage final : public SpaceFrameworkImage {
public:
    explicit SimSpaceFrameworkImage(std::shared_ptr<SimDesktop> world) : world_(std::move(world)) {}

    std::optional<MainConnectionIDFunction> mainConnectionID() const override;
    std::optional<CopyManagedDisplaySpacesFunction> copyManagedDisplaySpaces() const override;
    std::optional<CopyActiveMenuBarDisplayIdentifierFunction> copyActiveMenuBarDisplayIdentifier() const override;
    std::optional<ManagedDisplayGetCurrentSpaceFunction> managedDisplayGetCurrentSpace() const override;
    std::optional<CopySpacesForWindowsFunction> copySpacesForWindows() const override;
    std::optional<CopySpacesForWindowsFunction> copySpacesForWindowsFallback() const override;
    std::optional<ScreenUpdateFunction> disableUpdate() const override;
    std::optional<ScreenUpdateFunction> reenableUpdate() const override;
    std::optional<BridgedMoveWindowsFunction> bridgedMoveWindowsOperation() const override;

private:
    bool has(std::string_view function) const;
    std::optional<CopySpacesForWindowsFunction> spacesForWindows(std::string_view function) const;

    std::shared_ptr<SimDesktop> world_;
};

}  // namespace corvane
