/*
 * Polls with a zero timeout, so hang-ups and socket errors are reported at once and no data is
 * consumed.
 */
#include "CorvanePlatform/linux/SocketHangUp.hpp"

#include <poll.h>

namespace corvane {

bool socketPeerHasClosed(int descriptor) {
    if (descriptor < 0) return false;
    pollfd socket{descriptor, POLLRDHUP, 0};
    if (::poll(&socket, 1, 0) <= 0) return false;
    return (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace corvane
