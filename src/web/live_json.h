#pragma once

#include <string>

#include "record/history.h"
#include "web/board_snapshot.h"

namespace web {

// The JSON the page and /api/v1 give: one line each, no newline inside, so
// that each is one event of an event stream as it is.

// {"type":"cycle","utcMs":...,"utc":"...","run":1,"circuits":[{"circuit":1,
// "device":"...","caption":"...","current":{"value":1.5,"text":" 1.500  A",
// "colour":"#00ff00","band":"green","missing":false},"voltage":{...},
// "chargeAh":...,"energyWh":...}]}; "utcMs" null and no circuits before the
// first cycle. A value beyond the range of a Single is null, its text says
// OVER; the run's charge and energy so far are null where it has none.
std::string cycleJson(const BoardSnapshot& snapshot);

// {"type":"status","board":...,"boardId":...,"link":...,"version":...,
// "state":"acquiring","cycles":...,"rows":...,"circuits":[{"circuit":1,
// "device":...,"chargeAh":...,"energyWh":...,"missed":...}],"alarms":[
// {"name":...,"circuit":1,"active":false}]}
std::string statusJson(const BoardSnapshot& snapshot);

// {"type":"alarm","name":...,"circuit":1,"quantity":"current","fired":true,
// "utcMs":...,"value":...}
std::string alarmJson(const AlarmChange& change);

// The currents of the cycles from `fromUtcMs` on, per circuit (missing and
// non-finite ones left out): {"fromUtcMs":...,"circuits":{"1":[[utcMs,A],...]}}.
std::string recentJson(const record::History& history, int64_t fromUtcMs);

}  // namespace web
