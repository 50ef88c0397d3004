/*
 * Fills the entry points once in the constructor and lets each Section switch updates off and on
 * through them. Without the framework they stay empty, so canSuppress() is false and a Section
 * does nothing.
 */
#include "CorvaneCore/system/WindowServerUpdateSuppressor.hpp"

namespace corvane {

WindowServerUpdateSuppressor::WindowServerUpdateSuppressor(Runtime& runtime, SpaceFramework& framework)
    : lock_(runtime.makeMutex(kLockName)), handle_(framework.openFramework(kSpaceFrameworkPath)) {
    if (!handle_) return;
    mainConnection_ = handle_->mainConnectionID();
    disableUpdate_ = handle_->disableUpdate();
    reenableUpdate_ = handle_->reenableUpdate();
}

WindowServerUpdateSuppressor::Section::Section(const WindowServerUpdateSuppressor& suppressor) : suppressor_(suppressor) {
    if (!suppressor_.canSuppress()) return;
    const SpaceConnectionID connection = (*suppressor_.mainConnection_)();
    // Zero means success; only then is the connection remembered, which is what makes the
    // destructor re-enable.
    if ((*suppressor_.disableUpdate_)(connection) == 0) disabledConnection_ = connection;
}

WindowServerUpdateSuppressor::Section::~Section() {
    if (disabledConnection_) (*suppressor_.reenableUpdate_)(*disabledConnection_);
}

}  // namespace corvane
