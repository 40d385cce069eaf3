#pragma once

#include <csignal>

#include "link/sim/simulated_board.h"

namespace evk21sim {

class CommandLog;
class PseudoTerminal;

// Answers the host on the pseudo-terminal until `stopRequested` becomes
// non-zero. Signals are expected to be blocked; they are let through only
// while the loop waits, in `waitMask`, so a stop request is never missed.
// When the board's controller disappears the pseudo-terminal is hung up and
// the loop only waits for the stop. Returns the program's exit status.
int serve(PseudoTerminal& pty, boardlink::sim::SimulatedBoard& board, CommandLog* log,
          const volatile std::sig_atomic_t& stopRequested, const sigset_t& waitMask);

}  // namespace evk21sim
