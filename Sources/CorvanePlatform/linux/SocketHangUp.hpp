#pragma once

// Whether the other end of a connected socket has closed, asked without
// reading from it or waiting: a peer that went away is seen at once, even
// while another thread is still to read what it sent last.

namespace corvane {

bool socketPeerHasClosed(int descriptor);

}  // namespace corvane
