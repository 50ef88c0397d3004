#pragma once

// A Space framework whose images and functions a test puts together: the
// framework or only the process image can be there, each function can be
// missing, and each answers whatever the test's function returns (malformed
// answers included). Counts every lookup and call. Single-threaded use only.

#include "CorvanePlatform/SpaceFramework.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

class FakeSpaceImage final : public SpaceFrameworkImage {
public:
    std::optional<MainConnectionIDFunction> mainConnection;
    std::optional<CopyManagedDisplaySpacesFunction> managedDisplaySpaces;
    std::optional<CopyActiveMenuBarDisplayIdentifierFunction> activeMenuBarDisplay;
    std::optional<ManagedDisplayGetCurrentSpaceFunction> currentSpace;
    std::optional<CopySpacesForWindowsFunction> spacesForWindows;
    std::optional<CopySpacesForWindowsFunction> spacesForWindowsFallback;
    std::optional<BridgedMoveWindowsFunction> bridgedMove;

    mutable int lookups = 0;

    std::optional<MainConnectionIDFunction> mainConnectionID() const override { return look(mainConnection); }
    std::optional<CopyManagedDisplaySpacesFunction> copyManagedDisplaySpaces() const override { return look(managedDisplaySpaces); }
    std::optional<CopyActiveMenuBarDisplayIdentifierFunction> copyActiveMenuBarDisplayIdentifier() const override {
        return look(activeMenuBarDisplay);
    }
    std::optional<ManagedDisplayGetCurrentSpaceFunction> managedDisplayGetCurrentSpace() const override { return look(currentSpace); }
    std::optional<CopySpacesForWindowsFunction> copySpacesForWindows() const override { return look(spacesForWindows); }
    std::optional<CopySpacesForWindowsFunction> copySpacesForWindowsFallback() const override { return look(spacesForWindowsFallback); }
    std::optional<ScreenUpdateFunction> disableUpdate() const override { return std::nullopt; }
    std::optional<ScreenUpdateFunction> reenableUpdate() const override { return std::nullopt; }
    std::optional<BridgedMoveWindowsFunction> bridgedMoveWindowsOperation() const override { return look(bridgedMove); }

    // A connection, and the display list as the server answers it.
    void answerDisplays(PlistValue displays) {
        mainConnection = [] { return SpaceConnectionID{7}; };
        managedDisplaySpaces = [displays = std::move(displays)](SpaceConnectionID) -> std::optional<PlistValue> { return displays; };
    }
    // The active display, and the Space the server says it shows.
    void answerActiveDisplay(std::string identifier, std::optional<SpaceID> space = std::nullopt) {
        activeMenuBarDisplay = [identifier](SpaceConnectionID) -> std::optional<PlistValue> { return PlistValue(identifier); };
        if (space) currentSpace = [space](SpaceConnectionID, const std::string&) { return *space; };
    }

private:
    template <class T>
    const T& look(const T& function) const {
        ++lookups;
        return function;
    }
};

class FakeSpaceFramework final : public SpaceFramework {
public:
    std::shared_ptr<FakeSpaceImage> framework = std::make_shared<FakeSpaceImage>();
    // Absent unless a test gives the process image.
    std::shared_ptr<FakeSpaceImage> processImage;
    std::vector<std::string> openedPaths;
    int opens = 0;

    std::shared_ptr<SpaceFrameworkImage> openFramework(std::string_view path) override {
        ++opens;
        openedPaths.emplace_back(path);
        return framework;
    }
    std::shared_ptr<SpaceFrameworkImage> openProcessImage() override {
        ++opens;
        return processImage;
    }
};

}  // namespace corvane::testing
