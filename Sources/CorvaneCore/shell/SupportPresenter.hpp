#pragma once

// The support contact dialog, opened from the About page, the menu and the
// unexpected-termination notice. Main thread.

namespace corvane {

class SupportPresenter {
public:
    virtual ~SupportPresenter() = default;

    virtual void present() = 0;
};

}  // namespace corvane
