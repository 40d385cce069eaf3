#pragma once

#include <chrono>
#include <cstddef>

namespace web {

// What the HTTP server allows its clients, so that no client (or many) can
// grow the program or hold up a cycle.
struct ServerLimits {
    // Open connections, event streams included; one more is answered 503.
    int clients = 16;
    // A request head longer than this is answered 431.
    std::size_t headBytes = std::size_t{8} * 1024;
    // A client that has not sent its whole head by then, or not taken its
    // answer by then after, is closed.
    std::chrono::milliseconds idle{10000};
    // Events an event stream may have waiting before it counts as stalled.
    std::size_t backlogEvents = 64;
    // The kernel's send buffer of an event stream: small, so that a reader
    // that stops shows as a backlog soon.
    int streamSendBuffer = 64 * 1024;
};

}  // namespace web
