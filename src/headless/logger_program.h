#pragma once

#include "core/command_line.h"

namespace headless {

// The logger as a program, for a command line that asked for --headless: the
// checks at start, the link, the publishers and the remote control around a
// Logger, the summary at the end. Returns the exit status. Creates the
// application object itself; call it before any thread exists.
int runLoggerProgram(int argc, char** argv, const core::CommandLine& options);

// Hands the run to the logger program installed beside this program, in this
// process's place and with the same arguments, so that the window's libraries
// are not carried through a long run. Returns only when that program is not
// there (or cannot be started); the caller then runs the logger itself.
void handOverToLoggerProgram(char** argv);

// The file name of the logger program.
constexpr const char* kLoggerProgramName = "currentsense-logger";

}  // namespace headless
