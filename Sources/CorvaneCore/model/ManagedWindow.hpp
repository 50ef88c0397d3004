#pragma once

// The system's record of one tracked window of another application. One
// record stands for one Accessibility window element of one process and is
// shared by reference between every structure that tracks the window; those
// that must notice a replaced record compare pointers.
//
// The tracking id, the two Accessibility elements, the process id and the
// process launch date never change. The metadata, the window-server binding,
// a recorded identity mismatch and the last subrole re-read live behind the
// record's own state lock, so any thread may read a record; each read or
// update of that part is atomic on its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/CGWindowIdentityMismatch.hpp"
#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class ManagedWindow {
public:
    // What a record is made from. `trackingID` must be set by the creator
    // (a fresh identifier from its generator, or the id the window keeps).
    struct Init {
        AXElement element{};
        AXElement appElement{};
        std::int32_t pid = 0;
        std::string appName{};
        std::string bundleIdentifier{};
        std::string title{};
        std::string role{};
        std::string subrole{};
        // Bound only when present and at least 1.
        std::optional<std::int64_t> windowID{};
        CGWindowBindingEvidence windowIDEvidence = CGWindowBindingEvidence::axWindowNumber;
        bool isModal = false;
        std::optional<Date> processLaunchDate{};
        Uuid trackingID{};
        std::optional<CGWindowIdentityMismatch> identityMismatch{};
        // The application's other names (RunningApplication::otherNames).
        std::vector<std::string> applicationOtherNames{};
    };

    explicit ManagedWindow(const Init& init);
    ManagedWindow(const ManagedWindow&) = delete;
    ManagedWindow& operator=(const ManagedWindow&) = delete;

    static std::shared_ptr<ManagedWindow> make(const Init& init) { return std::make_shared<ManagedWindow>(init); }

    const Uuid& trackingID() const { return trackingID_; }
    const AXElement& element() const { return element_; }
    const AXElement& appElement() const { return appElement_; }
    std::int32_t pid() const { return pid_; }
    const std::optional<Date>& processLaunchDate() const { return processLaunchDate_; }

    std::string appName() const;
    const std::vector<std::string>& applicationOtherNames() const { return applicationOtherNames_; }
    std::string bundleIdentifier() const;
    std::string title() const;
    std::string role() const;
    std::string subrole() const;
    bool isModal() const;
    std::optional<CGWindowBinding> cgBinding() const;
    std::optional<std::int64_t> windowID() const;
    std::optional<CGWindowIdentityMismatch> cgIdentityMismatch() const;
    std::optional<double> subroleRereadUptime() const;

    // Keeps the title the window shows now; whether it differed.
    bool refreshTitle(const std::string& title);

    // `appName` alone for a window without a title, else "App - Title", for
    // messages and log lines: each part valid UTF-8 and cut as
    // clientTextForLog() cuts it, whatever the program set. This form names
    // the title the record keeps, which is not kept current while nothing
    // shows titles: a message names a window by the title it shows now
    // (AccessibilityWindowReaders::shownDisplayName), and by this one only
    // once the window can no longer be read.
    std::string displayName() const;
    // The same with `title` in place of the title the record keeps.
    std::string displayName(std::string_view title) const;

    // Binds the record to a window-server window. A strong binding is never
    // moved to another window number and evidence is never downgraded; a
    // recorded mismatch blocks every binding; numbers below 1 are ignored.
    void bindCGWindowID(std::int64_t windowID, CGWindowBindingEvidence evidence);
    // Drops a binding that rests only on a unique frame match; a strongly
    // evidenced binding stays.
    void invalidateStrongCGWindowBinding();
    // Puts binding and mismatch back exactly as given, to undo a failed commit.
    void restoreIdentityEvidence(const std::optional<CGWindowBinding>& binding, const std::optional<CGWindowIdentityMismatch>& mismatch);
    // Takes newer metadata from another record of the same process instance.
    void refreshMetadata(const ManagedWindow& source);
    // A re-read subrole replaces the old one unless it came back empty.
    void refreshSubrole(const std::string& subrole);
    // Uptime of the latest attempt to re-read the subrole.
    void setSubroleRereadUptime(std::optional<double> uptime);

    // Same pid and the same launch date, two unknown dates counting as equal.
    bool hasCompatibleProcessEpoch(const ManagedWindow& other) const;
    // Same pid and the same known launch date.
    bool hasStrongProcessEpoch(const ManagedWindow& other) const;
    // Whether both records stand for the same real window.
    bool isSameWindow(const ManagedWindow& other) const;
    // Compatible process epochs and equal Accessibility window elements.
    bool isSameRuntimeAXWindow(const ManagedWindow& other) const;

    // (pid, launch date); none while the launch date is unknown.
    std::optional<ProcessInstanceIdentity> processInstanceIdentity() const;
    // Present only with a known launch date, a binding and no mismatch.
    std::optional<NativeWindowIdentity> nativeWindowIdentity() const;
    // How many times the binding or the mismatch record of any record has
    // changed since the process started. A reader that saw the same count
    // before two reads knows that no record's native identity changed in
    // between, without visiting each record.
    static std::uint64_t identityEvidenceChanges();
    // A new record of the same window and state under another tracking id;
    // this record is not changed.
    std::shared_ptr<ManagedWindow> adoptingTrackingID(const Uuid& trackingID) const;

private:
    struct MutableState {
        std::string appName{};
        std::string bundleIdentifier{};
        std::string title{};
        std::string role{};
        std::string subrole{};
        bool isModal = false;
        std::optional<CGWindowBinding> cgBinding{};
        std::optional<CGWindowIdentityMismatch> cgIdentityMismatch{};
        std::optional<double> subroleRereadUptime{};
    };

    // Runs `change` on the locked state and counts it when it changed the
    // binding or the mismatch record.
    template <class Change>
    void changeIdentityEvidence(const Change& change);

    template <class F>
    auto read(F&& f) const {
        return mutableState_.withLock([&](const MutableState& state) { return f(state); });
    }

    const Uuid trackingID_;
    const AXElement element_;
    const AXElement appElement_;
    const std::int32_t pid_;
    const std::optional<Date> processLaunchDate_;
    // Facts of the process, which no refresh of one of its windows changes.
    const std::vector<std::string> applicationOtherNames_;
    mutable StateLocked<MutableState> mutableState_;
};

}  // namespace corvane
