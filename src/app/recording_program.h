#pragma once

#include <string>
#include <vector>

namespace app {

// currentsense --open FILE...: the recording in a window of its own, with no
// board and no front panel. Reads it with a progress dialog, shows it, and
// returns 0 when the window is closed (also after Cancel); a recording that
// does not read prints one line "currentsense: FILE:LINE: reason" and
// returns 2.
int runRecordingProgram(int argc, char** argv, const std::vector<std::string>& files);

}  // namespace app
