#pragma once

#include <cstdint>
#include <string>

namespace alarms {

// Something an alarm did: it fired or cleared, or one of its actions has
// something to say (a capture written or failed, a command that failed).
struct Event {
    enum class Kind { Fired, Cleared, Note };
    Kind kind = Kind::Fired;
    int64_t utcMs = 0;
    std::string name;
    int circuit = 0;
    const char* quantity = "";  // Fired and Cleared: the rule's, as the rules file spells it
    double value = 0;
    std::string text;  // Note only: "command failed: exit status 1"
};

// "alarm overcurrent 1 fired 2026-12-13T11:40:01.423Z 4.61", the text of the
// recording's "#" line (without "# ") and of the logger's summary line.
std::string eventText(const Event& event);

}  // namespace alarms
