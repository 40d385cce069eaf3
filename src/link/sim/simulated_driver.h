#pragma once

#include <atomic>
#include <memory>

#include "link/device.h"
#include "link/sim/simulated_board.h"

namespace boardlink::sim {

// The board's controller in-process. Like the real one it can be opened by one
// client at a time, and a read that finds fewer bytes than wanted waits out its
// timeout (unless instant reads are switched on, for tests and benchmarks).
class SimulatedDriver final : public Driver {
public:
    explicit SimulatedDriver(std::shared_ptr<SimulatedBoard> board);

    std::unique_ptr<Device> open(int index) override;
    std::string linkName() const override { return "the simulated board"; }

    SimulatedBoard& board() { return *board_; }
    void setInstantReads(bool instant) { instantReads_ = instant; }
    bool isOpen() const { return open_; }
    long opens() const { return opens_; }

private:
    friend class SimulatedDevice;
    std::shared_ptr<SimulatedBoard> board_;
    std::atomic<bool> instantReads_{false};
    std::atomic<bool> open_{false};
    std::atomic<long> opens_{0};
};

}  // namespace boardlink::sim
