#pragma once

// How the overlay controller gets its hosts: each is made on first use, on
// the main thread. Production makes hosts over real windows; tests over fakes.

#include <functional>
#include <memory>

#include "CorvaneCore/overlays/OverlayLayoutPreviewHosting.hpp"
#include "CorvaneCore/overlays/OverlayNoticeHosting.hpp"
#include "CorvaneCore/overlays/OverlayPersistentHosting.hpp"

namespace corvane {

struct OverlayHostFactories {
    std::function<std::shared_ptr<OverlayPersistentHosting>()> makePersistentHost;
    std::function<std::shared_ptr<OverlayLayoutPreviewHosting>()> makeLayoutPreviewHost{};
    std::function<std::shared_ptr<OverlayNoticeHosting>()> makeNoticeHost{};
};

}  // namespace corvane
