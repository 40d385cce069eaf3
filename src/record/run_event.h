#pragma once

namespace record {

// A change of the run that a recording marks with a "#" line, so that the
// charge and energy can be worked out again from the file alone: no
// trapezoid spans such a line.
//   Started: START resumed acquiring after a PAUSE.
//   Paused:  acquiring stopped (PAUSE, RESET, or the board stopped answering).
//   NewRun:  the first START after a RESET.
enum class RunEvent { Started, Paused, NewRun };

// The words of the "#" line: "started", "paused", "new run".
const char* runEventText(RunEvent event);

}  // namespace record
