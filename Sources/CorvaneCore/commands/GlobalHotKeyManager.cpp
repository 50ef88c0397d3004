/*
 * Turns hot key presses into workspace commands. Construction merges default, stored and disabled
 * bindings into the maps that later lookups use. `handle` serves the palette, search and resize
 * keys at the press and queues the others with the Desktop and lease of that moment. On the serial
 * command queue a press is checked again; a layout then runs directly, while a command joins a
 * waiting list until focus has settled and then goes through the explicit controller. The waiting
 * list, the remembered Desktop crossing and the scheduled-check flag have no lock here and rely on
 * that queue running one piece of work at a time.
 */
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"

#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/model/CommandFailureLog.hpp"
#include "CorvaneCore/workspace/RefusedModelCommit.hpp"

#include <algorithm>

namespace corvane {

namespace {

// Earlier releases gave these layouts a shortcut of their own; a stored
// copy of one is dropped so the combination is free again.
bool isRetiredLayoutHotKeyDefault(const std::string& layoutID, const HotKeyBinding& binding) {
    constexpr std::uint32_t kOptionShift = hot_key_modifier::kOption | hot_key_modifier::kShift;
    // Layout and combination must both match: "full" on key code 3 with exactly Option-Shift is
    // dropped, while "full" on another key, or with a further modifier, is kept.
    return binding.modifiers == kOptionShift && ((layoutID == "full" && binding.keyCode == 3) || (layoutID == "split-30-70" && binding.keyCode == 1) ||
                                                 (layoutID == "split-50-50" && binding.keyCode == 14));
}

}  // namespace

bool HotKeyDeliveryAuthorization::isCurrent(HotKeyWorkspace& workspace, const std::optional<std::string>& activeNativeSpaceID) const {
    // An unknown active Desktop never authorises a press, and the lease is asked about only once
    // the Desktop is the same.
    if (!activeNativeSpaceID || *activeNativeSpaceID != nativeSpaceID) return false;
    return workspace.managementLeaseIsCurrent(lease, *activeNativeSpaceID);
}

GlobalHotKeyManager::GlobalHotKeyManager(Collaborators collaborators, bool defaultDesiredEnabled)
    : runtime_(collaborators.runtime),
      log_(collaborators.log),
      workspace_(std::move(collaborators.workspace)),
      feedbackPresenter_(std::move(collaborators.feedbackPresenter)),
      hotKeys_(std::move(collaborators.hotKeys)),
      defaults_(std::move(collaborators.defaults)),
      semanticKeyResolver_(std::move(collaborators.semanticKeyResolver)),
      hotKeyStore_(std::move(collaborators.hotKeyStore)),
      layoutHotKeyStore_(std::move(collaborators.layoutHotKeyStore)),
      notifications_(std::move(collaborators.notifications)),
      distributedNotifications_(std::move(collaborators.distributedNotifications)),
      commandQueue_(runtime_.makeSerialQueue(kCommandQueueLabel)),
      settingsWork_(std::move(collaborators.settingsWork)),
      managementState_(std::move(collaborators.managementState)),
      desktopWords_(std::move(collaborators.desktopWords)),
      keyNames_(std::move(collaborators.keyNames)),
      alerts_(std::move(collaborators.alerts)),
      quitHasBegun_(std::move(collaborators.quitHasBegun)) {
    // The order matters: defaults first, stored choices over them, and the conflict-checked
    // defaults last, when every command and layout binding they could collide with is in place.
    defaultBindings_ = default_hot_key_bindings::resolve(semanticKeyResolver_);
    bindings_ = defaultBindings_;
    // A stored choice wins over the configuration's default.
    const auto storedDesire = defaults_ ? defaults_->boolValue(kDesiredEnabledKey) : std::nullopt;
    desiredEnabled_ = storedDesire.value_or(defaultDesiredEnabled);
    const HotKeyBindings storedBindings = mergeStoredCommandBindings();
    mergeStoredLayoutBindings();
    assignNonConflictingDefaults(storedBindings);
}

std::shared_ptr<GlobalHotKeyManager> GlobalHotKeyManager::make(Collaborators collaborators, bool defaultDesiredEnabled) {
    std::shared_ptr<GlobalHotKeyManager> manager(new GlobalHotKeyManager(std::move(collaborators), defaultDesiredEnabled));
    // Done once the shared pointer owns the manager; inside the constructor `weak_from_this` would
    // still give an empty pointer.
    manager->installKeyboardInputSourceObserver();
    return manager;
}

// A combination without modifier would take the key from every
// application, so a stored one is refused and the rest still loads.
bool GlobalHotKeyManager::refuseStoredWithoutModifier(const HotKeyBinding& binding, const std::string& owner) const {
    if (hasHotKeyModifier(binding.modifiers)) return false;
    log_.hotkey().error("[hotkey] Ignored stored shortcut '" + binding.display + "' for '" + owner + "': " + HotKeyError::missingModifier().what());
    return true;
}

HotKeyBindings GlobalHotKeyManager::mergeStoredCommandBindings() {
    // The filtered map is also the return value. A command whose entry is skipped in the loop
    // below still counts as stored for `assignNonConflictingDefaults`, while one refused for
    // lacking a modifier counts as never stored.
    HotKeyBindings stored = hotKeyStore_->load();
    std::erase_if(stored, [&](const auto& entry) { return refuseStoredWithoutModifier(entry.second, hotKeyCommandTitle(entry.first)); });
    const auto& semanticDefaults = default_hot_key_bindings::semanticDefaults();
    for (const auto& [command, binding] : stored) {
        const auto semanticDefault = semanticDefaults.find(command);
        const bool hasSemanticDefault = semanticDefault != semanticDefaults.end();
        // A binding stored by semantic key survives only if its key, ignoring case, and its
        // modifiers equal the command's present default. It is then rebuilt with the key code the
        // resolver gives now, not the stored one. A stored "j" against a default "J" with the same
        // modifiers matches, and "J" is resolved.
        if (binding.semanticKey) {
            // Skipping a retired default leaves the present default, copied into `bindings_` by
            // the constructor, in force.
            if (default_hot_key_bindings::matchesRetiredSemanticDefault(command, binding)) continue;
            const bool matchesDefault = hasSemanticDefault && upperCasedHotKeyText(*binding.semanticKey) == upperCasedHotKeyText(semanticDefault->second.key) &&
                                        binding.modifiers == semanticDefault->second.modifiers;
            const std::string key = hasSemanticDefault ? upperCasedHotKeyText(semanticDefault->second.key) : std::string();
            const auto keyCode = matchesDefault ? semanticKeyResolver_(key) : std::nullopt;
            if (keyCode) {
                bindings_[command] = HotKeyBinding{*keyCode, binding.modifiers, hotKeyDisplayText(binding.modifiers, key), key};
            } else {
                // Reached when the combination differs from the default or its key cannot be
                // resolved; the command then has no binding at all, not even its default.
                bindings_.erase(command);
            }
            continue;
        }
        const auto defaultBinding = defaultBindings_.find(command);
        // A stored combination equal to the default is skipped, so the resolved default stays
        // instead of a copy whose semantic key is empty.
        if (hasSemanticDefault && defaultBinding != defaultBindings_.end() && defaultBinding->second.sameCombination(binding)) continue;
        if (default_hot_key_bindings::matchesLegacyPhysicalDefault(command, binding)) continue;
        bindings_[command] = HotKeyBinding{binding.keyCode, binding.modifiers, binding.display, std::nullopt};
    }
    disabledCommands_ = hotKeyStore_->disabledCommands();
    // Applied after the loop, so disabling a command wins over both its default and a stored
    // binding.
    for (const HotKeyCommand command : disabledCommands_) bindings_.erase(command);
    return stored;
}

void GlobalHotKeyManager::mergeStoredLayoutBindings() {
    const LayoutHotKeySettings stored = layoutHotKeyStore_->file().value();
    disabledLayoutBindingIDs_ = stored.disabled;
    for (const auto& [layoutID, binding] : stored.bindings) {
        // A skipped binding does not touch the disabled set, so a layout listed there stays
        // disabled.
        if (isRetiredLayoutHotKeyDefault(layoutID, binding) || refuseStoredWithoutModifier(binding, layoutID)) continue;
        layoutBindings_[layoutID] = binding;
        // For layouts an accepted binding wins over the disabled mark: an id found in both stored
        // lists ends up bound and enabled. Commands go the other way.
        disabledLayoutBindingIDs_.erase(layoutID);
    }
}

// The commands that gained a default in a later release take it only where
// no other command or layout uses the combination.
void GlobalHotKeyManager::assignNonConflictingDefaults(const HotKeyBindings& stored) {
    for (const HotKeyCommand command :
         {HotKeyCommand::resizeWorkArea, HotKeyCommand::findWindow, HotKeyCommand::reorderStackEarlier, HotKeyCommand::reorderStackLater}) {
        // A stored entry or a disabled mark counts as the user's decision, and the command is left
        // as the merge made it.
        if (stored.contains(command) || disabledCommands_.contains(command)) continue;
        // The command's own default is taken out first, so it is not in the map searched for
        // conflicts, and it stays out if no binding comes back. Commands are settled in list
        // order, so a combination given to an earlier one is in the map when a later one is
        // checked.
        bindings_.erase(command);
        if (auto binding = default_hot_key_bindings::nonConflictingBinding(command, defaultBindings_, bindings_, layoutBindings_)) {
            bindings_[command] = *binding;
        }
    }
}

std::optional<HotKeyBinding> GlobalHotKeyManager::binding(HotKeyCommand command) const {
    const auto found = bindings_.find(command);
    if (found == bindings_.end()) return std::nullopt;
    return found->second;
}

bool GlobalHotKeyManager::isRegisteredCombination(std::uint32_t keyCode, std::uint32_t modifiers) const {
    const HotKeyBinding pressed{.keyCode = keyCode, .modifiers = modifiers};
    const auto holds = [&](const auto& bindings, const auto& key) {
        const auto found = bindings.find(key);
        return found != bindings.end() && found->second.sameCombination(pressed);
    };
    // Only commands and layouts with an entry among the registered references count; a binding
    // that merely stands in the maps does not make the combination registered.
    return std::ranges::any_of(hotKeyRefs_, [&](const auto& entry) { return holds(bindings_, entry.first); }) ||
           std::ranges::any_of(layoutHotKeyRefs_, [&](const auto& entry) { return holds(layoutBindings_, entry.first); });
}

void GlobalHotKeyManager::handle(std::uint32_t commandID) {
    if (settingsImportInProgress_) return;
    // While a recorder is installed, a press is reported to it and runs nothing, not even the
    // palette.
    if (recordingPress_) return recordPress(commandID);
    const auto callIfInstalled = [](const std::function<void()>& handler) {
        if (handler) handler();
    };
    // The palette and the searches open with or without management; their
    // press is traced like any other, so a trace shows what the user did
    // while they were open.
    const auto traceReceived = [&](HotKeyCommand command) {
        log_.trace("hotkey.received", {}, {{"command", hotKeyCommandCaseName(command)}, {"commandID", std::to_string(commandID)}}, log_.hotkey());
    };
    const auto opens = [&](HotKeyCommand command, const std::function<void()>& handler) {
        // Returns true for a matching id even when no handler is installed, so the press ends
        // there and does not go on to the management check.
        if (commandID != hotKeyCommandID(command)) return false;
        traceReceived(command);
        callIfInstalled(handler);
        return true;
    };
    if (opens(HotKeyCommand::showCommandPalette, showCommandPaletteHandler) || opens(HotKeyCommand::findLayer, findLayerHandler) ||
        opens(HotKeyCommand::findWindow, findWindowHandler)) {
        return;
    }

    const EffectiveManagementAvailability availability = workspace_->effectiveManagementAvailability();
    const auto* available = std::get_if<EffectiveManagementAvailability::Available>(&availability.value);
    const auto managementKey = available ? available->info.desktopManagementKey() : std::nullopt;
    // Management that is available but has no key for the Desktop is treated as unavailable.
    if (!managementKey) {
        log_.hotkey().info("[hotkey] Ignored because management is unavailable.");
        return;
    }
    // Needs a managed Desktop, yet is served at the press, since `execute` does nothing for this
    // command.
    if (commandID == hotKeyCommandID(HotKeyCommand::resizeWorkArea)) return callIfInstalled(showResizeWorkAreaHandler);

    // Captured at the press because the queue may reach the work much later; `pressIsCurrent` then
    // compares it with the state of that time.
    HotKeyDeliveryAuthorization authorization{*managementKey, available->lease};
    if (const auto layout = layoutIDsByCommandID_.find(commandID); layout != layoutIDsByCommandID_.end()) {
        return enqueue(std::move(authorization), [layoutID = layout->second](GlobalHotKeyManager& manager) { manager.handleLayout(layoutID); });
    }
    const auto command = hotKeyCommandFromRawValue(commandID);
    // An id that belongs to neither a layout nor a command is dropped.
    if (!command) return;
    traceReceived(*command);
    enqueue(std::move(authorization), [command = *command](GlobalHotKeyManager& manager) { manager.handleCommand(command); });
}

void GlobalHotKeyManager::enqueue(HotKeyDeliveryAuthorization authorization, std::function<void(GlobalHotKeyManager&)> work) {
    // Queued work holds the manager weakly, so a pending press does not keep it alive and does
    // nothing once it is gone.
    std::weak_ptr<GlobalHotKeyManager> weakManager = weak_from_this();
    commandQueue_->async([weakManager, authorization = std::move(authorization), work = std::move(work)] {
        const auto manager = weakManager.lock();
        if (!manager) return;
        // A press made on another Desktop, or before its lease moved, is dropped silently.
        if (!manager->pressIsCurrent(authorization)) return;
        work(*manager);
    });
}

bool GlobalHotKeyManager::pressIsCurrent(const HotKeyDeliveryAuthorization& authorization) {
    const auto active = workspace_->activeDesktopManagementKey();
    if (authorization.isCurrent(*workspace_, active)) return true;
    const auto crossing = crossingUnderWay();
    // A press from the Desktop being left still counts once the crossing has arrived. With a
    // crossing from A to B, a press made on A is kept while B is active and dropped while any
    // other Desktop is.
    if (!crossing || authorization.nativeSpaceID != crossing->from || active != crossing->to) return false;
    const EffectiveManagementAvailability availability = workspace_->effectiveManagementAvailability();
    const auto* available = std::get_if<EffectiveManagementAvailability::Available>(&availability.value);
    // The press's lease belongs to the Desktop left behind, so it is not compared here; management
    // must instead be available now for the Desktop reached.
    return available && available->info.desktopManagementKey() == active;
}

void GlobalHotKeyManager::recordPress(std::uint32_t commandID) {
    std::optional<HotKeyBinding> pressed;
    // A combination that is already registered arrives as a command id, so it is translated back
    // into its binding for the recorder. An id without a binding reports nothing.
    if (const auto layout = layoutIDsByCommandID_.find(commandID); layout != layoutIDsByCommandID_.end()) {
        if (const auto found = layoutBindings_.find(layout->second); found != layoutBindings_.end()) pressed = found->second;
    } else if (const auto command = hotKeyCommandFromRawValue(commandID)) {
        pressed = binding(*command);
    }
    // The callback may end the recording, and with it itself.
    const auto recording = recordingPress_;
    if (pressed) recording(*pressed);
}

void GlobalHotKeyManager::handleCommand(HotKeyCommand command) {
    // A focus transition under way would supersede the command's own, and
    // the command would act on the window focused before the user's choice.
    waitingCommands_.push_back({command, workspace_->activeDesktopManagementKey()});
    // The full count applies only if no check is pending. Otherwise the pending check goes on with
    // its own lower count, so a run of presses cannot put the wait off again and again.
    runCommandsOnceFocusSettled(kFocusSettlingChecks);
}

void GlobalHotKeyManager::checkFocusSettledLater(int checksLeft) {
    focusCheckScheduled_ = true;
    std::weak_ptr<GlobalHotKeyManager> weakManager = weak_from_this();
    commandQueue_->asyncAfter(kFocusSettlingInterval, [weakManager, checksLeft] {
        const auto manager = weakManager.lock();
        if (!manager) return;
        // Cleared before the run below, which may need to schedule the next check and does so only
        // while the flag is down.
        manager->focusCheckScheduled_ = false;
        manager->runCommandsOnceFocusSettled(checksLeft - 1);
    });
}

void GlobalHotKeyManager::runCommandsOnceFocusSettled(int checksLeft) {
    while (!waitingCommands_.empty()) {
        // The user's own Desktop switch is a crossing too, once under way.
        if (workspace_->userDesktopSwitchUnderWay()) crossing_ = crossingUnderWay();
        // The wait is bounded: at zero the command runs even if focus is still unsettled. Starting
        // from 2, the checks at 2 and 1 can each schedule another, and the one at 0 goes ahead.
        if (checksLeft > 0 && (mustWaitForFocus() || waitsForClosure(waitingCommands_.front()))) {
            // One pending check serves the whole list; the commands stay in it, in the order they
            // were pressed.
            if (!focusCheckScheduled_) checkFocusSettledLater(checksLeft);
            return;
        }
        const auto before = workspace_->activeDesktopManagementKey();
        // Has to precede the comparison below: it moves commands pressed on the Desktop just left
        // over to the one reached, which would otherwise be dropped as pressed elsewhere.
        followCrossing(before);
        // Copied because the entry is removed before the command runs.
        const WaitingCommand next = waitingCommands_.front();
        waitingCommands_.pop_front();
        if (before != next.desktopKey) {
            log_.hotkey().info("[hotkey] Ignored because the Desktop changed.");
            continue;
        }
        // The old crossing has served its purpose once a command runs; `noteDesktopCrossing`
        // records the one this command itself may cause. If two keys were pressed on A and the
        // first moves to B, the second is relabelled from A to B and runs there.
        crossing_.reset();
        const bool servedAgain = runCommand(next);
        noteDesktopCrossing(before);
        // Goes back to the front, so it keeps its place before later presses, with the Desktop
        // active now. The mark limits it to one more try, as both retry checks refuse a command
        // that carries it.
        if (servedAgain) waitingCommands_.push_front({next.command, workspace_->activeDesktopManagementKey(), /*afterClosure=*/true});
        // The next command gets a full wait of its own, even if this one used up the checks.
        checksLeft = kFocusSettlingChecks;
    }
}

bool GlobalHotKeyManager::mustWaitForFocus() {
    // Any one of the three is enough to wait: focus still settling, a user's Desktop switch not
    // yet taken in, or a Desktop change still awaiting its visit.
    return workspace_->isFocusSettling() || userDesktopSwitchNotTakenIn() || workspace_->isDesktopChangeAwaitingVisit();
}

bool GlobalHotKeyManager::userDesktopSwitchNotTakenIn() {
    const auto desktopSwitch = workspace_->userDesktopSwitchUnderWay();
    // A switch under way holds commands back while it is marked routed, while its target is not
    // the active Desktop, or while that Desktop's visit is outstanding.
    return desktopSwitch &&
           (desktopSwitch->routed || workspace_->activeDesktopManagementKey() != desktopSwitch->to || workspace_->isDesktopChangeAwaitingVisit());
}

std::optional<GlobalHotKeyManager::DesktopCrossing> GlobalHotKeyManager::crossingUnderWay() {
    // The user's own switch takes precedence over a crossing remembered from an earlier command.
    if (const auto desktopSwitch = workspace_->userDesktopSwitchUnderWay()) return DesktopCrossing{desktopSwitch->from, desktopSwitch->to};
    return crossing_;
}

void GlobalHotKeyManager::noteDesktopCrossing(const std::optional<std::string>& before) {
    const auto after = workspace_->activeDesktopManagementKey();
    // A crossing needs both ends, so an unknown Desktop before or after records nothing, and
    // neither does a command that stayed where it was.
    if (!before || !after || before == after) return;
    crossing_ = DesktopCrossing{*before, *after};
    followCrossing(after);
}

void GlobalHotKeyManager::followCrossing(const std::optional<std::string>& active) {
    // Nothing is relabelled until the crossing's target is really active; until then the waiting
    // commands keep the Desktop they were pressed on.
    if (!crossing_ || active != crossing_->to) return;
    for (WaitingCommand& waiting : waitingCommands_) {
        // A command from a third Desktop keeps its key and is dropped when its turn comes.
        if (waiting.desktopKey == crossing_->from) waiting.desktopKey = active;
    }
}

bool GlobalHotKeyManager::waitsForClosure(const WaitingCommand& waiting) {
    // Only a command being served again waits here; on its first try, closure focus work alone
    // does not hold it back.
    return waiting.afterClosure && waiting.desktopKey && workspace_->closureOwnsFocus(*waiting.desktopKey);
}

// A window that closed just before the press may be seen only while the
// key runs: the closure's focus work then begins after the key took the
// Desktop's focus over, and owns it, so the key's focus is refused before
// it changed anything. The closure gives its successor the keyboard (it
// never adopts the window manager's fallback), and the key, the user's
// latest action, moves on from there.
bool GlobalHotKeyManager::givesWayToClosure(const WaitingCommand& waiting, const std::exception& error) {
    // A command already served again is turned away, so a second superseded focus is reported as a
    // failure instead of looping.
    if (waiting.afterClosure || !isFocusOnlyHotKeyCommand(waiting.command) || !waiting.desktopKey) return false;
    const auto* profileError = dynamic_cast<const DesktopProfileError*>(&error);
    // Other errors are not retried: only a superseded focus transition means that newer focus work
    // took over.
    if (!profileError || profileError->code() != DesktopProfileError::Code::focusTransitionSuperseded) return false;
    return workspace_->closureOwnsFocus(*waiting.desktopKey);
}

// The key was handled before the user's Desktop key that was typed just
// before it was seen, and the switch that key made superseded the key's
// focus on the Desktop left: the key moves only the focus, so it is served
// once more on the Desktop the switch showed, as the user meant it.
bool GlobalHotKeyManager::followsUserDesktopSwitch(const WaitingCommand& waiting, const std::exception& error) {
    if (waiting.afterClosure || !isFocusOnlyHotKeyCommand(waiting.command) || !waiting.desktopKey) return false;
    const auto* profileError = dynamic_cast<const DesktopProfileError*>(&error);
    if (!profileError || profileError->code() != DesktopProfileError::Code::focusTransitionSuperseded) return false;
    const auto desktopSwitch = workspace_->userDesktopSwitchUnderWay();
    // The switch must have started on the command's Desktop and already have arrived. One still on
    // its way does not qualify, and the error is then handled as an ordinary failure.
    return desktopSwitch && desktopSwitch->from == *waiting.desktopKey && workspace_->activeDesktopManagementKey() == desktopSwitch->to;
}

// Returns true when the caller should put the command back for one more try. Success and reported
// failure both return false, and standard exceptions are handled here, so the loop goes on with
// the next waiting command.
bool GlobalHotKeyManager::runCommand(const WaitingCommand& waiting) {
    const HotKeyCommand command = waiting.command;
    log_.trace("hotkey.command-start", {}, {{"command", hotKeyCommandCaseName(command)}}, log_.hotkey());
    try {
        const std::string message = execute(command);
        // Layer feedback is shown only after the switch succeeded, since a throw from `execute`
        // skips it.
        if (command == HotKeyCommand::nextLayer || command == HotKeyCommand::previousLayer) feedbackPresenter_->showLayer(std::nullopt, nullptr);
        log_.hotkey().info("[hotkey] " + message);
    } catch (const std::exception& error) {
        // Both retry checks come before any failure is logged or shown, so a command about to be
        // served again leaves only a trace.
        if (givesWayToClosure(waiting, error)) {
            log_.trace("hotkey.command-waits-for-closure", {}, {{"command", hotKeyCommandCaseName(command)}}, log_.hotkey());
            return true;
        }
        if (followsUserDesktopSwitch(waiting, error)) {
            log_.trace("hotkey.command-follows-desktop-switch", {}, {{"command", hotKeyCommandCaseName(command)}}, log_.hotkey());
            return true;
        }
        logCommandFailureUnlessQuitting(error);
        // A refused commit is shown for every command, other errors only for the layer commands;
        // failures of the rest go to the log alone.
        if (isRefusedModelCommit(error)) {
            feedbackPresenter_->showLayerError(refusedModelCommitNotice("\u201C" + hotKeyCommandTitle(command) + "\u201D was not carried out."));
        } else if (isLayerHotKeyCommand(command)) {
            feedbackPresenter_->showLayerError(describeForUser(error, desktopWords_));
        }
    }
    return false;
}

std::string GlobalHotKeyManager::execute(HotKeyCommand command) {
    ExplicitLayoutController& gate = workspace_->explicitController();
    ExplicitWorkspaceModelAdapter& model = workspace_->explicitModel();
    HotKeyWorkspace& workspace = *workspace_;
    const auto inGate = [&](const std::function<std::string(const ExplicitWorkspaceOperationCapability&)>& body) {
        return gate.performReturning<std::string>(body);
    };
    const auto changingLayers = [&](const std::function<std::string(const ExplicitWorkspaceOperationCapability&)>& body) {
        // The notification follows the gate call, so a body that throws posts nothing and
        // observers are not told of a change that failed.
        std::string message = inGate(body);
        notifications_->post(Notification{kLayersDidChange, &workspace, {}});
        return message;
    };
    switch (command) {
        case HotKeyCommand::focusNextActiveWorkArea: return gate.cycleFocusInActiveWorkArea(StackCycleDirection::next, model);
        case HotKeyCommand::focusPreviousActiveWorkArea: return gate.cycleFocusInActiveWorkArea(StackCycleDirection::previous, model);
        case HotKeyCommand::focusWorkAreaLeft: return gate.focusWorkArea(WorkAreaFocusDirection::left, model);
        case HotKeyCommand::focusWorkAreaRight: return gate.focusWorkArea(WorkAreaFocusDirection::right, model);
        case HotKeyCommand::focusWorkAreaUp: return gate.focusWorkArea(WorkAreaFocusDirection::up, model);
        case HotKeyCommand::focusWorkAreaDown: return gate.focusWorkArea(WorkAreaFocusDirection::down, model);
        case HotKeyCommand::assignWorkAreaLeft: return gate.assignFocusedWindow(WorkAreaFocusDirection::left, model);
        case HotKeyCommand::assignWorkAreaRight: return gate.assignFocusedWindow(WorkAreaFocusDirection::right, model);
        case HotKeyCommand::assignWorkAreaUp: return gate.assignFocusedWindow(WorkAreaFocusDirection::up, model);
        case HotKeyCommand::assignWorkAreaDown: return gate.assignFocusedWindow(WorkAreaFocusDirection::down, model);
        case HotKeyCommand::reorderStackEarlier:
            return inGate([&](const ExplicitWorkspaceOperationCapability& c) { return workspace.reorderFocusedStackWindow(-1, c); });
        case HotKeyCommand::reorderStackLater:
            return inGate([&](const ExplicitWorkspaceOperationCapability& c) { return workspace.reorderFocusedStackWindow(+1, c); });
        case HotKeyCommand::nextLayer:
            return changingLayers([&](const ExplicitWorkspaceOperationCapability& c) { return workspace.activateAdjacentLayer(+1, std::nullopt, c); });
        case HotKeyCommand::previousLayer:
            return changingLayers([&](const ExplicitWorkspaceOperationCapability& c) { return workspace.activateAdjacentLayer(-1, std::nullopt, c); });
        case HotKeyCommand::moveWindowToNextLayer:
            return changingLayers([&](const ExplicitWorkspaceOperationCapability& c) { return workspace.moveFocusedWindowToNextLayer(std::nullopt, c); });
        case HotKeyCommand::showCommandPalette:
        case HotKeyCommand::resizeWorkArea:
        case HotKeyCommand::findWindow:
        case HotKeyCommand::findLayer: break;
    }
    // Served at the press; never queued.
    return {};
}

// A command the quit met had its windows shown and its model stopped under
// it: the user, who asked for the quit, has nothing to act on.
void GlobalHotKeyManager::logCommandFailureUnlessQuitting(const std::exception& error) const {
    // The predicate is optional; without one, every failure is logged in the ordinary way.
    if (quitHasBegun_ && quitHasBegun_()) {
        log_.hotkey().info("[hotkey] " + describeForUser(error, desktopWords_));
        return;
    }
    logCommandFailure(log_.hotkey(), "[hotkey] ", error, desktopWords_);
}

void GlobalHotKeyManager::handleLayout(const std::string& layoutID) {
    try {
        // A layout press does not join the waiting list, so it neither waits for focus to settle
        // nor follows a later crossing; `pressIsCurrent` is its only check on the queue.
        const std::string message = workspace_->explicitController().setLayout(layoutID, std::nullopt, workspace_->explicitModel());
        feedbackPresenter_->showLayout(nullptr);
        log_.hotkey().info("[hotkey] " + message);
    } catch (const std::exception& error) {
        logCommandFailureUnlessQuitting(error);
        // The user sees a notice only for a refused commit; any other layout failure is just
        // logged.
        if (isRefusedModelCommit(error)) feedbackPresenter_->showLayerError(refusedModelCommitNotice("The layout could not be set."));
    }
}

}  // namespace corvane
