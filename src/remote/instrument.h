#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "record/calibration.h"
#include "record/cycle.h"
#include "record/file_place.h"
#include "record/statistics.h"

namespace remote {

// What the commands act on: the one run (its Acquisition) and where its
// cycles go (its Session). Kept to the operations the command table needs,
// so that the commands can be tried on their own.
class Instrument {
public:
    virtual ~Instrument() = default;

    virtual std::string boardId() const = 0;
    virtual acquire::RunState runState() const = 0;
    // The circuits of the run (bit n-1: circuit n); 0 while choosing.
    virtual uint8_t runCircuits() const = 0;
    // The circuits ticked for the next START.
    virtual uint8_t selectedCircuits() const = 0;
    // The run's own requests, with its outcome (acquire::Acquisition).
    virtual acquire::Outcome requestCircuits(uint8_t circuits) = 0;
    virtual acquire::Outcome requestGain(float gain) = 0;
    virtual acquire::Outcome requestStart() = 0;
    virtual acquire::Outcome requestPause() = 0;
    virtual void requestReset() = 0;

    virtual record::Calibration calibration() const = 0;
    virtual void setCalibration(const record::Calibration& calibration) = 0;

    virtual const std::optional<record::Cycle>& lastCycle() const = 0;
    virtual const record::Statistics& statistics() const = 0;
    virtual void clearStatistics() = 0;

    // Records to a new file `name` in `place`, with the rotation and disk
    // guard of the program's recordings. False with `error` when the file
    // cannot be made.
    virtual bool startRecording(std::shared_ptr<const record::FilePlace> place, const std::string& name,
                                std::string& error) = 0;
    virtual void stopRecording() = 0;
    virtual bool recording() const = 0;
    virtual uint64_t rowsWritten() const = 0;
    // The session's last notes (alarm events), oldest first.
    virtual std::vector<std::string> notes() const = 0;
};

}  // namespace remote
