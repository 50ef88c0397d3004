/*
 * Implements the ContractDesktop interface over simulated objects: a SimDesktop holds the windows,
 * displays and spaces, while SimInput and SimHotKeys take keys and clicks. The constructor joins
 * them into one PlatformServices, which a test hands to the code it exercises through services().
 * The other overrides then play the user and the other applications, changing the same simulated
 * objects that those services refer to. Modifier state lasts between calls in heldFlags_, so
 * holding, locking and typing affect one another.
 */
#include "CorvanePlatform/contract/ContractDesktop.hpp"

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvanePlatform/sim/SimKeyboardLayout.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"

#include <map>
#include <set>

namespace corvane::testing {

namespace {

class SimulatedContractDesktop final : public ContractDesktop {
public:
    SimulatedContractDesktop() {
        // The world and the services share these centers. With separate ones, an observer
        // registered through the services would listen on a different object from the one the
        // world was given.
        auto centers = SimNotificationCenters::make(runtime_);
        SimDesktopOptions options;
        options.workspaceCenter = centers.workspace;
        options.defaultCenter = centers.defaultCenter;
        world_ = SimDesktop::make(runtime_, options);
        // The world's own services come first and the assignments below replace single entries.
        // Moving this line down would overwrite them.
        services_ = world_->services();
        services_.workspaceNotifications = centers.workspace;
        services_.defaultNotifications = centers.defaultCenter;
        services_.distributedNotifications = centers.distributed;
        services_.input = input_;
        services_.hotKeys = hotKeys_;
        services_.keyboardLayout = std::make_shared<SimKeyboardLayout>(centers.distributed);
        display_ = world_->addDisplay({.bounds = Rect(0, 0, 1280, 800)});
        // Four spaces make 0 to 3 the valid indexes for showDesktop; at() throws std::out_of_range
        // beyond that.
        for (int index = 0; index < 4; ++index) spaces_.push_back(world_->addSpace(display_));
    }

    Runtime& runtime() override { return runtime_; }
    PlatformServices& services() override { return services_; }

    ContractWindow openWindow(const ContractWindowSpec& spec) override {
        ProcessID pid = 0;
        // Windows with the same className share one process unless the spec asks for its own
        // application. Two plain specs named "Editor" launch once and return the same pid with
        // different window numbers.
        if (auto found = applications_.find(spec.className); found != applications_.end() && !spec.ownApplication) {
            pid = found->second;
        } else {
            pid = world_->launchApplication({.bundleIdentifier = spec.className, .name = spec.className});
            // A process with its own application is left out of the map, so a later window of the
            // same class does not join it.
            if (!spec.ownApplication) applications_[spec.className] = pid;
        }
        const auto number = world_->openWindow({.pid = pid, .title = spec.title, .frame = spec.frame});
        if (spec.ownApplication) ownApplicationWindows_.insert(number);
        if (spec.minimumSize) world_->configureWindow(number, [&](SimWindow& window) { window.minimumSize = spec.minimumSize; });
        return {pid, number};
    }
    void moveWindow(const ContractWindow& window, Rect clientFrame) override { world_->moveWindow(window.number, clientFrame); }
    void setTitle(const ContractWindow& window, const std::string& title) override { world_->setWindowTitle(window.number, title); }
    // Simulated windows have no decoration.
    Rect clientArea(const ContractWindow& window) override { return world_->accessibilityFrame(window.number); }
    // An application of its own (a terminal) quits with its one window.
    void closeWindow(const ContractWindow& window) override {
        world_->closeWindow(window.number);
        // erase returns 1 only for a window opened with ownApplication. A shared application keeps
        // running after its last window closes, and its pid stays in applications_ for the next
        // openWindow.
        if (ownApplicationWindows_.erase(window.number) > 0) world_->quitApplication(window.pid);
    }
    void showDesktop(std::uint32_t index) override { world_->showSpace(spaces_.at(index)); }
    void splitIntoTwoDisplays() override {
        // The first display shrinks from 1280 to its left half, 0 to 640, and the new one takes
        // 640 to 1280. No space is added to spaces_, so showDesktop indexes the same four as
        // before.
        world_->setDisplayFrames(display_, Rect(0, 0, 640, 800), Rect(0, 0, 640, 800));
        world_->addDisplay({.bounds = Rect(640, 0, 640, 800), .visibleFrame = Rect(640, 0, 640, 800)});
    }

    // A hot key of this process takes its press; other presses reach the
    // focused application and every tap.
    void typeKey(std::uint32_t keyCode, std::uint32_t modifiers) override {
        if (hotKeys_->press(keyCode, modifiers)) return;
        // Modifiers passed here last for this press only. With Shift held and Control passed, the
        // event carries both flags and heldFlags_ still has Shift alone.
        input_->pressKey(keyCode, heldFlags_ | flagsOf(modifiers));
    }
    void holdModifiers(std::uint32_t modifiers) override {
        heldFlags_ |= flagsOf(modifiers);
        input_->changeModifierFlags(kSimControlKey, heldFlags_);
    }
    void releaseModifiers(std::uint32_t modifiers) override {
        // Clears only the bits named, so other held modifiers and Caps Lock stay set.
        heldFlags_ &= ~flagsOf(modifiers);
        input_->changeModifierFlags(kSimControlKey, heldFlags_);
    }
    // The simulated hot keys do not see locks at all.
    void setLocks(bool, bool capsLock) override {
        // Caps Lock is kept among the held flags, so later presses sent to input_ carry it until
        // setLocks clears it.
        heldFlags_ = capsLock ? heldFlags_ | modifier_flag::kCapsLock : heldFlags_ & ~modifier_flag::kCapsLock;
        input_->setModifierFlags(heldFlags_);
    }
    void click(Point location, std::int64_t buttonNumber) override { input_->click(location, buttonNumber); }
    void holdInAnotherApplication(std::uint32_t keyCode, std::uint32_t modifiers) override { hotKeys_->holdInOtherApplication(keyCode, modifiers); }
    void releaseInAnotherApplication(std::uint32_t keyCode, std::uint32_t modifiers) override {
        hotKeys_->releaseInOtherApplication(keyCode, modifiers);
    }

private:
    static constexpr std::int64_t kSimControlKey = 0x3B;

    // Hot key modifiers and event flags are separate sets of bits, so each is mapped by name. Bits
    // outside these four are dropped, and 0 gives 0.
    static std::uint64_t flagsOf(std::uint32_t modifiers) {
        std::uint64_t flags = 0;
        if (modifiers & hot_key_modifier::kShift) flags |= modifier_flag::kShift;
        if (modifiers & hot_key_modifier::kControl) flags |= modifier_flag::kControl;
        if (modifiers & hot_key_modifier::kOption) flags |= modifier_flag::kOption;
        if (modifiers & hot_key_modifier::kCommand) flags |= modifier_flag::kCommand;
        return flags;
    }

    // Declared first because the initializers of input_ and hotKeys_ use it, and members are built
    // in declaration order. It is also destroyed last, after everything that was given it.
    ProductionRuntime runtime_;
    std::shared_ptr<SimInput> input_ = std::make_shared<SimInput>(runtime_);
    std::shared_ptr<SimHotKeys> hotKeys_ = std::make_shared<SimHotKeys>(runtime_);
    std::uint64_t heldFlags_ = 0;
    std::shared_ptr<SimDesktop> world_;
    PlatformServices services_;
    DisplayID display_ = 0;
    std::vector<SpaceID> spaces_;
    std::map<std::string, ProcessID> applications_;
    std::set<WindowNumber> ownApplicationWindows_;
};

}  // namespace

// Each call builds a separate desktop with its own runtime, world and held modifiers.
std::unique_ptr<ContractDesktop> makeSimulatedContractDesktop() { return std::make_unique<SimulatedContractDesktop>(); }

}  // namespace corvane::testing
