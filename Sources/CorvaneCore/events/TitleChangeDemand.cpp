/*
 * Combines two yes-or-no questions under one lock and passes the answer on only when it changes;
 * an unset question counts as no.
 */
#include "CorvaneCore/events/TitleChangeDemand.hpp"

#include <utility>

namespace corvane {

TitleChangeDemand::TitleChangeDemand(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

void TitleChangeDemand::refresh() {
    told_.withLock([&](std::optional<bool>& told) {
        const bool wanted = (collaborators_.showsWindowTitles && collaborators_.showsWindowTitles()) ||
                            (collaborators_.rulesTestTitles && collaborators_.rulesTestTitles());
        // An empty `told` equals neither answer, so the first refresh tells the platform even a
        // false.
        if (told == wanted) return;
        told = wanted;
        collaborators_.accessibility->setTitleChangesWanted(wanted);
    });
}

}  // namespace corvane
