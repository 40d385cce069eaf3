#pragma once

#include <cstdint>
#include <string>

namespace publish {

// What became of the messages of one kind a publisher was given. A cycle
// with nothing measured is in none of them: it gives no message.
struct Tally {
    uint64_t delivered = 0;  // acknowledged by the broker, written by the database
    uint64_t dropped = 0;    // out of the queue unsent: it overflowed, or the run ended first
    uint64_t refused = 0;    // the client or the server would not take it, for good
};

// One publisher's account at the end of a run, cycles and alarm events apart.
struct Delivery {
    std::string to;  // "the MQTT broker at 127.0.0.1:1883"
    Tally cycles;
    Tally alarms;
    uint64_t linesRefused = 0;  // of the refused cycles, the lines refused (a cycle has a line per circuit)
};

// One line:
//   the database at http://db:8428/write: cycles 118 delivered, 0 dropped
//   from the queue, 2 refused (2 lines); alarm events 3 delivered, 0 dropped
//   from the queue, 0 refused
std::string deliveryText(const Delivery& delivery);

}  // namespace publish
