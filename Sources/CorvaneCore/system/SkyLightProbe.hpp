#pragma once

// The reader of native Spaces through the window server's private Space
// framework: which Spaces exist on which display, which one each display
// shows, which one has the keyboard, and which Spaces hold a window. The
// framework is loaded at run time, falling back to the process image, and
// every function is looked up again on each call; a missing framework or
// function shows as an unavailable capability, an empty snapshot or an
// absent answer, never as an error.
//
// A probe may be used from any thread. The only thing it keeps is the last
// reading it decoded: the Space list is read far more often than it changes,
// and the same reading always decodes to the same snapshot.

#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace corvane {

class SkyLightProbe final : public NativeSpaceProviding, public WindowSpaceMembershipProviding {
public:
    // Opens the framework, or the process image when the framework cannot
    // be loaded. `unidentifiedActiveSpace` is the reason given when the
    // system names no active Space, in the platform's words.
    explicit SkyLightProbe(SpaceFramework& framework, std::string unidentifiedActiveSpace = "The active native Space could not be identified");

    // The first failing test wins: nothing loaded, the connection or the
    // display-Spaces function missing, no active Space in a snapshot.
    NativeSpaceCapability capability() const override;
    NativeSpaceSnapshot spaceSnapshot() const override;
    std::optional<NativeSpaceInfo> activeSpaceInfo() const override;
    std::shared_ptr<const NativeSpaceInfo> sharedActiveSpaceInfo() const override;
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t windowID) const override;

    // The answer of a Spaces-for-windows call: absent unless it is a list
    // whose every entry names a Space (a number, or a Space map); a list
    // that only wraps one such list is read through.
    static std::optional<std::set<std::uint64_t>> decodeWindowSpaceIDs(const PlistValue& answer);

private:
    // One reading of the server: the display list and the active display and
    // Space, so the three parts of a snapshot agree with each other.
    struct Sample {
        PlistValue displays;
        std::optional<std::string> activeDisplayIdentifier;
        std::optional<std::uint64_t> activeSpaceID;

        friend bool operator==(const Sample&, const Sample&) = default;
    };
    struct DecodedSample {
        Sample sample;
        NativeSpaceSnapshot snapshot;
    };

    std::optional<Sample> managedDisplaySpaceSample() const;
    // The snapshot of a reading whose display list is a list.
    std::shared_ptr<const DecodedSample> decoded(Sample sample) const;
    // The server read now and decoded; null when nothing usable was read.
    std::shared_ptr<const DecodedSample> currentReading() const;

    std::shared_ptr<SpaceFrameworkImage> handle_;
    std::string unidentifiedActiveSpace_;
    mutable StateLocked<std::shared_ptr<const DecodedSample>> lastDecoded_{nullptr, "corvane.skylight.last-decoded"};
};

}  // namespace corvane
