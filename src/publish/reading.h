#pragma once

#include <array>
#include <cstdint>

#include "measure/circuits.h"

namespace record {
struct Cycle;
}

namespace publish {

// What a published message needs of one circuit in a cycle, packed small: a
// queue may hold a hundred thousand cycles while a broker is away.
struct PublishedLoad {
    float current = 0;
    float voltage = 0;
    uint32_t currentColour = 0;
    uint32_t voltageColour = 0;
    bool currentMissing = false;
    bool voltageMissing = false;
};

// One cycle as the publishers queue it. Taking it from a Cycle is a copy of a
// few dozen bytes, so that the collect path never formats text.
struct Reading {
    int64_t utcNanoseconds = 0;
    uint8_t chosen = 0;  // bit n-1: circuit n
    std::array<PublishedLoad, measure::kCircuitCount> loads{};

    static Reading of(const record::Cycle& cycle);
    bool isChosen(int circuit) const { return ((chosen >> (circuit - 1)) & 1U) != 0; }
    const PublishedLoad& load(int circuit) const { return loads[static_cast<std::size_t>(circuit - 1)]; }
};

}  // namespace publish
