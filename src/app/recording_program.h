#pragma once

#include <string>
#include <vector>

namespace app {

// currentsense --open FILE...: the recording in a window of its own, with no
// board and no front panel. Reads it with a progress dialog, shows it, and
// returns 0 when the window is closed (also after Cancel); a recording that
// does not read prints one line "currentsense: FILE:LINE: reason" and
// returns 2. `reference` (--compare), when given, is read the same way after
// it and shown over it; one that does not read likewise ends with status 2,
// before any window shows.
int runRecordingProgram(int argc, char** argv, const std::vector<std::string>& files,
                        const std::vector<std::string>& reference);

}  // namespace app
