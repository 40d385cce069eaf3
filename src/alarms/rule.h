#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace alarms {

enum class Quantity { Current, Voltage, Power, EnergyWh, ChargeAh };
const char* quantityName(Quantity quantity);  // as the rules file spells it

// A readout colour a value must reach (or pass) for a band condition.
enum class Band { None, Yellow, Red };

// What an alarm does when it fires. An event is always made.
enum Action : uint8_t {
    kEvent = 1U << 0,
    kCapture = 1U << 1,
    kStop = 1U << 2,
    kRecord = 1U << 3,
    kCommand = 1U << 4,
};

// One rule of a rules file, as validated: a circuit 1..6, a quantity and one
// condition (above, below, both, or a band).
struct Rule {
    std::string name;
    int circuit = 1;
    Quantity quantity = Quantity::Current;
    std::optional<double> above;  // holds while value > above
    std::optional<double> below;  // holds while value < below
    Band band = Band::None;       // holds while the readout's colour reaches it
    uint32_t forCycles = 1;
    uint8_t actions = kEvent;
    std::vector<std::string> command;  // argv, when actions has kCommand

    bool has(Action action) const { return (actions & action) != 0; }
};

}  // namespace alarms
