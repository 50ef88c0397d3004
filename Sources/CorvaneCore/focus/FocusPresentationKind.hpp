#pragma once

namespace corvane {

// What a focus highlight presents: a WorkArea focus (also a Desktop visit,
// a full-screen return or a Space transfer), a stack cycle, or a logical
// launch, whose caller presents the result itself.
enum class FocusPresentationKind { workAreaFocus, stackCycle, logicalLaunch };

}  // namespace corvane
