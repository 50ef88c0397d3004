#pragma once

// Decides whether a window whose number the window server still lists is
// only a detached backing: an off-screen server record of a window that its
// living application no longer has. Removal confirmation asks it about a
// window that Accessibility reports gone while the server keeps the number.
//
// Yes only when every available source agrees and a second look shows that
// nothing moved in between; a no means only that the removal is not proven,
// never that the window still exists. A missing source (no Space framework,
// no private window-number lookup or the switch that keeps it off, an
// unreadable window list) answers no, and retirement waits for other evidence.
//
// Called on the removal confirmation's thread; it keeps no state and blocks
// no longer than its own window-server and Accessibility calls. The deadline
// is checked before it starts, before it reads the application's windows,
// before each of them and on the second look.

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"
#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <optional>

namespace corvane {

class DetachedWindowBackingVerifier {
public:
    struct Services {
        const Clock& clock;
        ProcessServices& processServices;
        ApplicationWorkspace& applications;
        Accessibility& accessibility;
        WindowServer& windowServer;
        // A fresh Space probe is opened over it for every check.
        SpaceFramework& spaceFramework;
    };

    // `privateWindowIDEnabled` is the configuration's switch: with it off
    // the private lookup is not used, and no backing can be proven detached.
    DetachedWindowBackingVerifier(Services services, const AXPrivateWindowIdentity& privateWindowIdentity, bool privateWindowIDEnabled);

    // `deadline` is an uptime; work stops with no once it has passed.
    bool confirmsDetachedBacking(const NativeWindowIdentity& identity, double deadline) const;

private:
    Services services_;
    std::optional<AXPrivateWindowIDResolver> resolver_;
};

}  // namespace corvane
