// The launch handoff in the start-up (step 10, before the layout manager):
// the launch focus leases judged by their currency on the arbiter's clock,
// and the transaction, which the layout manager holds as its launch
// presentations and reaches back through the session's link once made.

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusLeaseCurrency.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"

namespace corvane {

void CorvaneAppSession::buildLaunchHandoff() {
    Components& c = components_;
    // Claim currency is judged on the arbiter's own clock.
    const auto arbiter = std::dynamic_pointer_cast<WorkAreaLaunchArbiter>(c.launchArbiter);
    std::function<double()> arbiterNow = [arbiter, this] { return arbiter ? arbiter->clock().now() : runtime_.uptime(); };
    auto currency = std::make_shared<LogicalLaunchFocusLeaseCurrency>(LogicalLaunchFocusLeaseCurrency::Collaborators{
        .arbiter = c.launchArbiter,
        .arbiterNow = arbiterNow,
        .spaces = c.skyLight,
        .displays = c.displayGeometry,
        .managementStore = c.desktopManagementStore,
        .desktopShortcutAuthority = c.desktopShortcuts,
        .geometryGate = *c.geometryGate});
    c.logicalLaunchFocusTransactions = std::make_shared<LogicalLaunchFocusTransactionStore>(runtime_, std::move(currency));
    std::weak_ptr<WindowClosureFocusCoordinator> closure = c.windowClosureFocus;
    c.launchTransaction = LayoutManagerLogicalLaunchTransaction::make({
        .layoutManager = [link = layoutManagerLink_] { return link->lock(); },
        .arbiter = c.launchArbiter,
        .arbiterNow = arbiterNow,
        .focusTransactions = c.logicalLaunchFocusTransactions,
        .logicalFocus = c.logicalWorkAreaFocus,
        .anchor = c.workAreaNavigationAnchor,
        .membership = c.skyLight,
        .sleep = [this](double seconds) { runtime_.sleep(seconds); },
        // The expiry runs on the closure coordinator's queue.
        .expiryScheduler = CandidateRetryScheduler{[closure](double delay, std::function<void()> action) {
            if (const auto live = closure.lock()) live->schedule(delay, std::move(action));
            return CandidateRetryHandle{};
        }},
        .uptime = [this] { return runtime_.uptime(); },
    });
    c.launchPresentations = c.launchTransaction;
}

}  // namespace corvane
