/*
 * Reads native Spaces through functions looked up on an image that the constructor opens once. The
 * snapshot and active-Space readers go through currentReading, which takes a sample of the server
 * and hands it to decoded, where a sample equal to the last one reuses its result. That last
 * reading is the shared state: it is immutable and replaced as a whole under its lock. Window
 * membership takes a separate path that asks the server on each call and keeps nothing.
 */
#include "CorvaneCore/system/SkyLightProbe.hpp"

#include "CorvaneCore/system/ManagedDisplaySpaceDecoder.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"

#include <limits>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// An entry is either a Space map or a bare number. In a map the second key also serves when the
// first is present but unreadable: an id64 of "abc" beside a ManagedSpaceID of 7 gives 7.
std::optional<std::uint64_t> spaceIDOfEntry(const PlistValue& entry) {
    if (entry.mapValue() != nullptr) {
        if (auto id64 = plist_numbers::uint64Value(entry.find(managed_display_key::kSpaceID64))) return id64;
        return plist_numbers::uint64Value(entry.find(managed_display_key::kManagedSpaceID));
    }
    return plist_numbers::uint64Value(&entry);
}

}  // namespace

SkyLightProbe::SkyLightProbe(SpaceFramework& framework, std::string unidentifiedActiveSpace)
    : unidentifiedActiveSpace_(std::move(unidentifiedActiveSpace)) {
    handle_ = framework.openFramework(kSpaceFrameworkPath);
    if (!handle_) handle_ = framework.openProcessImage();
}

NativeSpaceCapability SkyLightProbe::capability() const {
    if (!handle_) return NativeSpaceCapability::unavailable("SkyLight could not be loaded");
    if (!handle_->mainConnectionID()) return NativeSpaceCapability::unavailable("SkyLight symbol SLSMainConnectionID is unavailable");
    if (!handle_->copyManagedDisplaySpaces()) {
        return NativeSpaceCapability::unavailable("SkyLight symbol SLSCopyManagedDisplaySpaces is unavailable");
    }
    // This test takes a full reading, so a display list that could not be read ends with the same
    // reason as an active Space that was not found.
    if (!activeSpaceInfo()) return NativeSpaceCapability::unavailable(unidentifiedActiveSpace_);
    return NativeSpaceCapability::available();
}

NativeSpaceSnapshot SkyLightProbe::spaceSnapshot() const {
    const auto reading = currentReading();
    return reading ? reading->snapshot : NativeSpaceSnapshot{};
}

std::shared_ptr<const SkyLightProbe::DecodedSample> SkyLightProbe::currentReading() const {
    auto sample = managedDisplaySpaceSample();
    // decoded dereferences the list without a test, so a sample of any other kind has to stop
    // here.
    if (!sample || sample->displays.listValue() == nullptr) return nullptr;
    return decoded(std::move(*sample));
}

std::shared_ptr<const SkyLightProbe::DecodedSample> SkyLightProbe::decoded(Sample sample) const {
    auto last = lastDecoded_.snapshot();
    // Equality covers the active display and Space as well as the list, so a change of active
    // display alone is decoded again.
    if (last && last->sample == sample) return last;
    // A reference into sample: the snapshot must be finished before sample is moved into the new
    // reading.
    const PlistList& displays = *sample.displays.listValue();
    NativeSpaceSnapshot snapshot{
        .allSpaces = ManagedDisplaySpaceDecoder::allDesktopSpaceInfos(displays),
        .currentSpaces = ManagedDisplaySpaceDecoder::currentSpaceInfos(displays, sample.activeDisplayIdentifier, sample.activeSpaceID),
        .selectedSpace = ManagedDisplaySpaceDecoder::activeSpaceInfo(displays, sample.activeDisplayIdentifier, sample.activeSpaceID),
    };
    auto fresh = std::make_shared<const DecodedSample>(DecodedSample{.sample = std::move(sample), .snapshot = std::move(snapshot)});
    // Two threads may decode at the same time; the last to write is remembered, and each returns
    // the reading it made itself.
    lastDecoded_.withLock([&](std::shared_ptr<const DecodedSample>& value) { value = fresh; });
    return fresh;
}

std::optional<NativeSpaceInfo> SkyLightProbe::activeSpaceInfo() const {
    // Without copying the snapshot's lists: the busiest callers want only
    // the selected Space.
    const auto reading = currentReading();
    if (!reading) return std::nullopt;
    return reading->snapshot.selectedSpace;
}

std::shared_ptr<const NativeSpaceInfo> SkyLightProbe::sharedActiveSpaceInfo() const {
    // Points into the reading, which it keeps alive: no copy at all.
    auto reading = currentReading();
    if (!reading || !reading->snapshot.selectedSpace) return nullptr;
    // Taken before the return moves from reading, which leaves it null. The address stays good
    // after lastDecoded_ is replaced, because the returned pointer shares ownership of the whole
    // reading.
    const NativeSpaceInfo* selected = &*reading->snapshot.selectedSpace;
    return {std::move(reading), selected};
}

std::optional<SkyLightProbe::Sample> SkyLightProbe::managedDisplaySpaceSample() const {
    if (!handle_) return std::nullopt;
    const auto mainConnectionID = handle_->mainConnectionID();
    const auto copyManagedDisplaySpaces = handle_->copyManagedDisplaySpaces();
    if (!mainConnectionID || !copyManagedDisplaySpaces) return std::nullopt;

    const SpaceConnectionID connection = (*mainConnectionID)();
    Sample sample;
    if (const auto copyActiveDisplay = handle_->copyActiveMenuBarDisplayIdentifier()) {
        const auto answer = (*copyActiveDisplay)(connection);
        auto identifier = answer ? answer->stringValue() : std::nullopt;
        // Without a usable identifier both active fields stay absent and the sample goes on; an
        // active Space is never recorded without its display.
        if (identifier && !identifier->empty()) {
            if (const auto currentSpace = handle_->managedDisplayGetCurrentSpace()) {
                // No Space has id 0: the server answers it when it knows none,
                // and the display's own current Space then stands.
                const SpaceID spaceID = (*currentSpace)(connection, *identifier);
                if (spaceID != 0) sample.activeSpaceID = spaceID;
            }
            // Moved last, since the current-Space call above still reads the identifier.
            sample.activeDisplayIdentifier = std::move(identifier);
        }
    }

    auto displays = (*copyManagedDisplaySpaces)(connection);
    if (!displays) return std::nullopt;
    sample.displays = std::move(*displays);
    return sample;
}

std::optional<std::set<std::uint64_t>> SkyLightProbe::spaceIDs(std::int64_t windowID) const {
    if (!handle_) return std::nullopt;
    const auto mainConnectionID = handle_->mainConnectionID();
    if (!mainConnectionID) return std::nullopt;
    // A number outside the server's window-number range names no window.
    if (windowID < 0 || windowID > std::numeric_limits<WindowNumber>::max()) return std::nullopt;

    // Asked of every visible window on every pass, so the fallback is only
    // looked up once the primary function has given no usable answer.
    auto primary = handle_->copySpacesForWindows();
    std::optional<CopySpacesForWindowsFunction> fallback;
    if (!primary) {
        fallback = handle_->copySpacesForWindowsFallback();
        if (!fallback) return std::nullopt;
    }
    const SpaceConnectionID connection = (*mainConnectionID)();
    const std::vector<WindowNumber> windows{static_cast<WindowNumber>(windowID)};
    const auto answerOf = [&](const CopySpacesForWindowsFunction& copySpaces) -> std::optional<std::set<std::uint64_t>> {
        const auto answer = copySpaces(connection, kSpacesForWindowsAllMask, windows);
        return answer ? decodeWindowSpaceIDs(*answer) : std::nullopt;
    };
    if (primary) {
        // An empty set is a usable answer and ends the search here; only an absent one leads to
        // the fallback.
        if (auto decoded = answerOf(*primary)) return decoded;
        fallback = handle_->copySpacesForWindowsFallback();
    }
    return fallback ? answerOf(*fallback) : std::nullopt;
}

std::optional<std::set<std::uint64_t>> SkyLightProbe::decodeWindowSpaceIDs(const PlistValue& answer) {
    const PlistList* entries = answer.listValue();
    if (entries == nullptr) return std::nullopt;
    // One level of wrapping is removed: [[3, 5]] is read as [3, 5], while [3] is already the list
    // of ids.
    if (entries->size() == 1 && entries->front().listValue() != nullptr) entries = entries->front().listValue();

    std::set<std::uint64_t> ids;
    for (const PlistValue& entry : *entries) {
        const auto id = spaceIDOfEntry(entry);
        // One unreadable entry voids the whole answer, so a partial set is never taken for the
        // window's full membership. In spaceIDs this sends a primary answer on to the fallback.
        if (!id) return std::nullopt;
        ids.insert(*id);
    }
    return ids;
}

}  // namespace corvane
