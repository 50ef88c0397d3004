#include "CorvaneCore/events/TitleChangeDemand.hpp"

#include <string>
#include <utility>

namespace corvane {

TitleChangeDemand::TitleChangeDemand(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

TitleChangeDemand::~TitleChangeDemand() {
    if (rulesObserver_ && collaborators_.defaultNotifications) collaborators_.defaultNotifications->removeObserver(*rulesObserver_);
}

void TitleChangeDemand::start() {
    if (collaborators_.defaultNotifications && !rulesObserver_) {
        rulesObserver_ = collaborators_.defaultNotifications->addObserver(std::string(default_notification::kWindowRulesDidChange),
                                                                          [weakSelf = weak_from_this()](const Notification&) {
                                                                              if (const auto self = weakSelf.lock()) self->refresh();
                                                                          });
    }
    refresh();
}

void TitleChangeDemand::refresh() {
    told_.withLock([&](std::optional<bool>& told) {
        const bool wanted = (collaborators_.showsWindowTitles && collaborators_.showsWindowTitles()) ||
                            (collaborators_.rulesTestTitles && collaborators_.rulesTestTitles());
        if (told == wanted) return;
        told = wanted;
        collaborators_.accessibility->setTitleChangesWanted(wanted);
    });
}

}  // namespace corvane
