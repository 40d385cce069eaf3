#pragma once

#include <cstdint>
#include <string>

#include "publish/line_protocol.h"

namespace publish {

// An alarm that fired or cleared, as the publishers queue it. Published
// apart from the cycles: a subscriber to alarms need not read every cycle.
struct AlarmMessage {
    std::string name;
    int circuit = 0;
    std::string quantity;  // "current", "voltage", "power", "energy_wh", "charge_ah"
    bool fired = true;     // false: cleared
    int64_t utcMs = 0;     // the time of the cycle that fired or cleared it
    double value = 0;      // the quantity's value in that cycle
};

// How many alarm messages wait for a broker or database that is away; beyond
// that the oldest are dropped and counted, as cycles are.
constexpr std::size_t kAlarmQueueLimit = 1000;

// ROOT/alarm's payload:
//   {"name":"overcurrent 1","circuit":1,"quantity":"current","event":"fired",
//    "time":"2026-12-13T11:40:01.423Z","value":4.61}
// A value JSON cannot carry (infinite, not a number) is null.
std::string alarmJson(const AlarmMessage& alarm);

// One line of the measurement currentsense_alarm, the alarm's name a tag and
// its state a number (1 fired, 0 cleared), so that a database that keeps
// numbers only still has the state:
//   currentsense_alarm,host=<h>,board=<b>,circuit=1,quantity=current,
//   alarm=overcurrent\ 1 active=1i,value=4.61 <ns since epoch>
void appendAlarmLine(std::string& out, const AlarmMessage& alarm, const Tags& tags);

}  // namespace publish
