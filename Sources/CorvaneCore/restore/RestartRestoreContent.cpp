/*
 * Converts a restore trigger to the text stored in the pending file and back; both functions must
 * keep the same spellings, and an unknown name gives none rather than a default.
 */
#include "CorvaneCore/restore/RestartRestoreContent.hpp"

namespace corvane {

const char* restartRestoreTriggerName(RestartRestoreTrigger trigger) {
    switch (trigger) {
        case RestartRestoreTrigger::sealed:
            return "sealed";
        case RestartRestoreTrigger::bootChanged:
            return "bootChanged";
    }
    return "sealed";
}

std::optional<RestartRestoreTrigger> restartRestoreTriggerNamed(const std::string& name) {
    if (name == "sealed") return RestartRestoreTrigger::sealed;
    if (name == "bootChanged") return RestartRestoreTrigger::bootChanged;
    return std::nullopt;
}

}  // namespace corvane
