#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alarms/rule.h"

namespace alarms {

// A rules file: JSON, versioned like the calibration files.
//
//   {"version": 1, "rules": [
//     {"name": "overcurrent 1", "circuit": 1, "quantity": "current", "above": 4.5,
//      "for_cycles": 3, "actions": ["event", "capture", "stop"]},
//     {"name": "budget", "circuit": 5, "quantity": "energy_wh", "above": 0.5,
//      "actions": ["event", "command"], "command": ["/usr/local/bin/notify", "--level", "warn"]}
//   ]}
//
// The whole file is checked before anything is armed: an unknown key, a
// wrong type, a circuit outside 1..6, two rules of one name, a "below" not
// under its "above", a band on a quantity without readout colours, a
// command without the "command" action (or the reverse) each refuse it with
// one line that names the rule (numbered from 1) and the field.
constexpr std::string_view kRulesFormat = "currentsense-alarms";
constexpr int kRulesVersion = 1;
constexpr std::size_t kRulesFileLimit = std::size_t{256} * 1024;
constexpr std::size_t kMaxRules = 256;
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxCommandArguments = 64;
constexpr std::size_t kMaxArgumentLength = 4096;
constexpr uint32_t kMaxForCycles = 1000000;

struct RulesLoad {
    std::optional<std::vector<Rule>> rules;
    std::string error;
};

RulesLoad parseRules(std::string_view bytes);
// The file's name goes in front of an error.
RulesLoad loadRules(const std::string& path);

}  // namespace alarms
