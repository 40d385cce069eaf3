#pragma once

#include <array>
#include <cstdint>

#include "measure/circuits.h"

namespace record {
struct Cycle;
}

namespace publish {

// A readout's colour as the line protocol names it.
enum class Band : uint8_t { Green, Yellow, Red };
Band bandOf(uint32_t colour);  // a colour no limit gives counts as red

// One cycle as the publishers queue it, packed into 64 bytes: a queue may
// hold a hundred thousand cycles while a broker is away (6.4 MB, plus the
// queue's 8 bytes a cycle). Taking it from a Cycle is a copy of a few dozen
// bytes, so that the collect path never formats text.
struct Reading {
    // The cycle's time as its recording row carries it, rounded to the
    // millisecond, so that a stored point joins its row by time.
    int64_t utcMs = 0;
    std::array<float, measure::kCircuitCount> current{};  // A; index n-1 = circuit n
    std::array<float, measure::kCircuitCount> voltage{};  // V
    // Per circuit: bits 0-1 the current's band, 2-3 the voltage's, bit 4 the
    // current is missing, bit 5 the voltage is.
    std::array<uint8_t, measure::kCircuitCount> marks{};
    uint8_t chosen = 0;  // bit n-1: circuit n

    static Reading of(const record::Cycle& cycle);
    bool isChosen(int circuit) const { return ((chosen >> (circuit - 1)) & 1U) != 0; }
    float currentOf(int circuit) const { return current[index(circuit)]; }
    float voltageOf(int circuit) const { return voltage[index(circuit)]; }
    Band currentBand(int circuit) const { return static_cast<Band>(marks[index(circuit)] & 3U); }
    Band voltageBand(int circuit) const { return static_cast<Band>((marks[index(circuit)] >> 2) & 3U); }
    bool currentMissing(int circuit) const { return (marks[index(circuit)] & 16U) != 0; }
    bool voltageMissing(int circuit) const { return (marks[index(circuit)] & 32U) != 0; }

private:
    static std::size_t index(int circuit) { return static_cast<std::size_t>(circuit - 1); }
};

}  // namespace publish
