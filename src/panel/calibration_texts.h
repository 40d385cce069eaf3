#pragma once

// The fixed captions of the calibration panel, one set per circuit.

#include <string>

#include "measure/circuits.h"

namespace panel {

struct CalibrationCaptions {
    std::string title;        // written to the status line while the panel is open
    std::string instruction;  // Label_CAL
    // The two formula captions keep runs of blanks that push the circuit's
    // name, the formula and the words CURRENT or VOLTAGE onto three lines of
    // a label of the original width; they are kept byte for byte.
    std::string equationI;
    std::string equationV;
    // The default of each number as a caption; the blanks around "=" differ
    // from circuit to circuit and are kept as they are.
    std::string iScaling;
    std::string iOffset;
    std::string vScaling;
    std::string vOffset;
};

// The captions of circuit 1..6.
const CalibrationCaptions& calibrationCaptions(int circuit);

}  // namespace panel
