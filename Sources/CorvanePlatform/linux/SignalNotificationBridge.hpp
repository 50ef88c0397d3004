#pragma once

// Lets another process of the same user post a name-only notification by
// sending this process a signal: "kill -USR1 <pid>" becomes the Darwin
// notification that asks for a trace dump. Signals from another user are
// ignored, and so are those the kernel raises itself.
//
// The handler only writes a byte to a pipe (a full pipe means a post is
// already waiting, so signals in a burst collapse into one); a thread of
// the runtime reads the pipe and posts, outside the handler, where posting
// is allowed. One bridge per signal at a time.

#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <csignal>
#include <memory>
#include <string>

namespace corvane {

class SignalNotificationBridge {
public:
    // Throws std::runtime_error when the pipe or the handler cannot be set
    // up, or another bridge already serves the signal.
    SignalNotificationBridge(Runtime& runtime, int signalNumber, std::string notificationName, std::shared_ptr<NamedNotificationCenter> center);
    // Gives the signal its previous handling back and ends the thread.
    ~SignalNotificationBridge();
    SignalNotificationBridge(const SignalNotificationBridge&) = delete;
    SignalNotificationBridge& operator=(const SignalNotificationBridge&) = delete;

private:
    void readPosts();

    int signalNumber_;
    std::string notificationName_;
    std::shared_ptr<NamedNotificationCenter> center_;
    int readDescriptor_ = -1;
    int writeDescriptor_ = -1;
    struct sigaction previousAction_ {};
    std::shared_ptr<Thread> thread_;
};

}  // namespace corvane
