/*
 * Keeps one window's changing state behind a lock and decides when two records mean the same
 * window. Getters copy values out under the lock, while updates that can touch the binding or the
 * mismatch go through changeIdentityEvidence, which also advances a counter shared by all records.
 * Comparisons start from the fixed process id and launch date, and turn to window elements or
 * window numbers only once these agree. A new tracking id is given by building a second record
 * from a snapshot, since the id itself is constant.
 */
#include "CorvaneCore/model/ManagedWindow.hpp"

#include "CorvanePlatform/dispatch/ClientText.hpp"

#include <atomic>
#include <string_view>

namespace corvane {
namespace {

// The Accessibility layer names an application whose name it could not read
// "pid:" plus its process id; such a name never replaces a real one.
bool isPlaceholderAppName(std::string_view name) { return name.starts_with("pid:"); }

// Shared by all records, each of which has a lock of its own, so no single lock guards it and it
// has to be atomic.
std::atomic<std::uint64_t> identityEvidenceChangeCount{0};

std::string windowDisplayName(std::string_view appName, std::string_view title) {
    const std::string name = clientTextForLog(appName);
    return title.empty() ? name : name + " - " + clientTextForLog(title);
}

}  // namespace

std::uint64_t ManagedWindow::identityEvidenceChanges() { return identityEvidenceChangeCount.load(); }

// Every later change to the binding or the mismatch has to pass through here, or
// identityEvidenceChanges() would miss it. Both values are copied before the change and compared
// after it, so a call that ends where it began is not counted, and one that alters both counts
// once.
template <class Change>
void ManagedWindow::changeIdentityEvidence(const Change& change) {
    mutableState_.withLock([&](MutableState& state) {
        const auto binding = state.cgBinding;
        const auto mismatch = state.cgIdentityMismatch;
        change(state);
        // Counted while the record's lock is still held, so whoever reads the new binding under
        // that lock finds the count already raised.
        if (state.cgBinding != binding || state.cgIdentityMismatch != mismatch) ++identityEvidenceChangeCount;
    });
}

// A window number of 0 or below leaves the record unbound, and its evidence is then dropped with
// it. Values set here do not advance the change counter; that counts changes to existing records.
ManagedWindow::ManagedWindow(const Init& init)
    : trackingID_(init.trackingID),
      element_(init.element),
      appElement_(init.appElement),
      pid_(init.pid),
      processLaunchDate_(init.processLaunchDate),
      applicationOtherNames_(init.applicationOtherNames),
      mutableState_(
          MutableState{
              .appName = init.appName,
              .bundleIdentifier = init.bundleIdentifier,
              .title = init.title,
              .role = init.role,
              .subrole = init.subrole,
              .isModal = init.isModal,
              .cgBinding = init.windowID && *init.windowID >= 1 ? std::optional(CGWindowBinding{*init.windowID, init.windowIDEvidence})
                                                                : std::nullopt,
              .cgIdentityMismatch = init.identityMismatch,
              .subroleRereadUptime = std::nullopt,
          },
          "managed-window") {}

std::string ManagedWindow::appName() const {
    return read([](const MutableState& state) { return state.appName; });
}
std::string ManagedWindow::bundleIdentifier() const {
    return read([](const MutableState& state) { return state.bundleIdentifier; });
}
std::string ManagedWindow::title() const {
    return read([](const MutableState& state) { return state.title; });
}
std::string ManagedWindow::role() const {
    return read([](const MutableState& state) { return state.role; });
}
std::string ManagedWindow::subrole() const {
    return read([](const MutableState& state) { return state.subrole; });
}
bool ManagedWindow::isModal() const {
    return read([](const MutableState& state) { return state.isModal; });
}
std::optional<CGWindowBinding> ManagedWindow::cgBinding() const {
    return read([](const MutableState& state) { return state.cgBinding; });
}
std::optional<std::int64_t> ManagedWindow::windowID() const {
    return read([](const MutableState& state) -> std::optional<std::int64_t> {
        if (!state.cgBinding) return std::nullopt;
        return state.cgBinding->windowID;
    });
}
std::optional<CGWindowIdentityMismatch> ManagedWindow::cgIdentityMismatch() const {
    return read([](const MutableState& state) { return state.cgIdentityMismatch; });
}
std::optional<double> ManagedWindow::subroleRereadUptime() const {
    return read([](const MutableState& state) { return state.subroleRereadUptime; });
}

std::string ManagedWindow::displayName() const {
    // Name and title are taken in one locked read, so the text cannot pair an old name with a new
    // title.
    return read([](const MutableState& state) { return windowDisplayName(state.appName, state.title); });
}

std::string ManagedWindow::displayName(std::string_view title) const { return windowDisplayName(appName(), title); }

void ManagedWindow::bindCGWindowID(std::int64_t windowID, CGWindowBindingEvidence evidence) {
    if (windowID <= 0) return;
    changeIdentityEvidence([&](MutableState& state) {
        // A mismatch is final for this method: the number is refused whatever its evidence.
        if (state.cgIdentityMismatch) return;
        if (!state.cgBinding) {
            state.cgBinding = CGWindowBinding{windowID, evidence};
            return;
        }
        // A weak binding to 40 moves to 41 on any evidence, even weak. Once 41 is strong, a call
        // with 42 changes nothing, and a weak call with 41 leaves the evidence strong.
        const bool currentIsWeak = !isStrong(state.cgBinding->evidence);
        if (state.cgBinding->windowID != windowID) {
            if (currentIsWeak) state.cgBinding = CGWindowBinding{windowID, evidence};
            return;
        }
        if (currentIsWeak && isStrong(evidence)) state.cgBinding->evidence = evidence;
    });
}

void ManagedWindow::invalidateStrongCGWindowBinding() {
    changeIdentityEvidence([](MutableState& state) {
        if (state.cgBinding && !isStrong(state.cgBinding->evidence)) state.cgBinding.reset();
    });
}

// Applies none of the checks of bindCGWindowID, since the earlier state must return even where
// those rules would refuse it, such as a strong binding replaced by none.
void ManagedWindow::restoreIdentityEvidence(const std::optional<CGWindowBinding>& binding,
                                            const std::optional<CGWindowIdentityMismatch>& mismatch) {
    changeIdentityEvidence([&](MutableState& state) {
        state.cgBinding = binding;
        state.cgIdentityMismatch = mismatch;
    });
}

void ManagedWindow::refreshMetadata(const ManagedWindow& source) {
    // A record of another process instance is ignored altogether, so a reused pid with a different
    // launch date cannot pass its metadata on.
    if (!hasCompatibleProcessEpoch(source)) return;
    // The source is copied under its own lock and released before this
    // record's lock is taken, so two records refreshing from each other
    // never wait on one another.
    const MutableState fresh = source.mutableState_.snapshot();
    changeIdentityEvidence([&](MutableState& state) {
        // A mismatch spreads from the source and takes this record's binding with it. The reverse
        // does not happen: a source without a mismatch does not clear one here, and the source's
        // binding is not copied.
        if (fresh.cgIdentityMismatch) {
            state.cgIdentityMismatch = fresh.cgIdentityMismatch;
            state.cgBinding.reset();
        }
        // An empty or placeholder name keeps the old one, as does an empty bundle identifier.
        // Title, role and subrole are taken even when empty.
        if (!fresh.appName.empty() && !isPlaceholderAppName(fresh.appName)) state.appName = fresh.appName;
        if (!fresh.bundleIdentifier.empty()) state.bundleIdentifier = fresh.bundleIdentifier;
        state.title = fresh.title;
        state.role = fresh.role;
        state.subrole = fresh.subrole;
        state.isModal = fresh.isModal;
    });
}

bool ManagedWindow::refreshTitle(const std::string& title) {
    return mutableState_.withLock([&](MutableState& state) {
        // Comparison and assignment share one lock, so of two threads bringing the same new title
        // only one is told that it changed.
        if (state.title == title) return false;
        state.title = title;
        return true;
    });
}

void ManagedWindow::refreshSubrole(const std::string& subrole) {
    if (subrole.empty()) return;
    mutableState_.withLock([&](MutableState& state) { state.subrole = subrole; });
}

void ManagedWindow::setSubroleRereadUptime(std::optional<double> uptime) {
    mutableState_.withLock([&](MutableState& state) { state.subroleRereadUptime = uptime; });
}

bool ManagedWindow::hasCompatibleProcessEpoch(const ManagedWindow& other) const {
    // Comparing the optionals themselves makes two unknown dates equal, but a known and an unknown
    // date different.
    return pid_ == other.pid_ && processLaunchDate_ == other.processLaunchDate_;
}

bool ManagedWindow::hasStrongProcessEpoch(const ManagedWindow& other) const {
    return pid_ == other.pid_ && processLaunchDate_ && other.processLaunchDate_ && *processLaunchDate_ == *other.processLaunchDate_;
}

bool ManagedWindow::isSameWindow(const ManagedWindow& other) const {
    // An equal tracking id settles the question without a look at the elements; only the process
    // instance must still agree.
    if (trackingID_ == other.trackingID_) return hasCompatibleProcessEpoch(other);
    if (!hasCompatibleProcessEpoch(other)) return false;
    if (element_ == other.element_) return true;
    // Window numbers count only within one proven process instance. With both launch dates
    // unknown, equal elements above still match, but equal numbers do not.
    if (!hasStrongProcessEpoch(other)) return false;
    // The two bindings are read one after the other, each under its own record's lock, so the two
    // locks are not held together.
    const auto ownBinding = cgBinding();
    const auto otherBinding = other.cgBinding();
    return ownBinding && otherBinding && ownBinding->windowID == otherBinding->windowID;
}

bool ManagedWindow::isSameRuntimeAXWindow(const ManagedWindow& other) const {
    return hasCompatibleProcessEpoch(other) && element_ == other.element_;
}

std::optional<ProcessInstanceIdentity> ManagedWindow::processInstanceIdentity() const {
    if (!processLaunchDate_) return std::nullopt;
    return ProcessInstanceIdentity{pid_, *processLaunchDate_};
}

std::optional<NativeWindowIdentity> ManagedWindow::nativeWindowIdentity() const {
    if (!processLaunchDate_) return std::nullopt;
    // Binding and mismatch read together, so they belong to one moment.
    return read([&](const MutableState& state) -> std::optional<NativeWindowIdentity> {
        // The range is tested again because restoreIdentityEvidence stores a binding unchecked.
        if (!state.cgBinding || state.cgBinding->windowID < 1 || state.cgIdentityMismatch) return std::nullopt;
        return NativeWindowIdentity{ProcessInstanceIdentity{pid_, *processLaunchDate_}, state.cgBinding->windowID};
    });
}

// The copy carries binding and mismatch along, but not the uptime of the last subrole re-read,
// which starts unset in the new record.
std::shared_ptr<ManagedWindow> ManagedWindow::adoptingTrackingID(const Uuid& trackingID) const {
    // One copy of the state, so metadata, binding and mismatch all belong to one moment.
    const MutableState metadata = mutableState_.snapshot();
    const auto& binding = metadata.cgBinding;
    const auto& mismatch = metadata.cgIdentityMismatch;
    // Without a usable number the evidence passed below is a mere filler, as the constructor then
    // makes no binding.
    const bool keepsBinding = binding && binding->windowID >= 1;
    return make(Init{
        .element = element_,
        .appElement = appElement_,
        .pid = pid_,
        .appName = metadata.appName,
        .bundleIdentifier = metadata.bundleIdentifier,
        .title = metadata.title,
        .role = metadata.role,
        .subrole = metadata.subrole,
        .windowID = keepsBinding ? std::optional(binding->windowID) : std::nullopt,
        .windowIDEvidence = keepsBinding ? binding->evidence : CGWindowBindingEvidence::axWindowNumber,
        .isModal = metadata.isModal,
        .processLaunchDate = processLaunchDate_,
        .trackingID = trackingID,
        .identityMismatch = mismatch,
        .applicationOtherNames = applicationOtherNames_,
    });
}

}  // namespace corvane
