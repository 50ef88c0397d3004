#pragma once

// The callbacks the layout manager's components need of each other,
// installed as each manager is made. None holds the manager: each holds the
// component it calls. The start-up routine, which builds those components,
// knows them all; the manager only asks for the installation.

namespace corvane {

struct LayoutModelCollaborators;

void installLayoutManagerConstructionCallbacks(const LayoutModelCollaborators& collaborators);

}  // namespace corvane
