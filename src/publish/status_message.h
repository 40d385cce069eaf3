#pragma once

#include <cstdint>
#include <string>

namespace publish {

// What ROOT/status says about a program and its board.
struct Status {
    std::string state;  // "acquiring", "paused", "choosing" or "offline"
    std::string board;
    std::string id;  // the board's identification, once it has given one
    std::string version;
    int64_t sinceUtcMs = 0;  // when the state began
    uint64_t queued = 0;     // cycles waiting to be delivered
    uint64_t dropped = 0;    // cycles dropped because the queue was full
};

// {"state":"acquiring","board":"sim","id":"QZA4480","version":"0.1.0",
//  "since":"2026-12-13T11:40:01.423Z","queued":0,"dropped":0}
std::string statusJson(const Status& status);

// What the broker publishes for a program that went away without a word.
std::string lastWillJson();

}  // namespace publish
