// The alarm rules reader on any bytes: it never crashes, refuses with one
// line, and whatever it accepts is a rule set the evaluator can run: circuits
// 1 to 6, one condition each, finite limits in order, a command where the
// command action is.

#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>

#include "alarms/rules_file.h"
#include "fuzz_check.h"

namespace {

void checkRule(const alarms::Rule& r) {
    FUZZ_CHECK(!r.name.empty() && r.name.size() <= alarms::kMaxNameLength);
    FUZZ_CHECK(r.circuit >= 1 && r.circuit <= 6);
    FUZZ_CHECK(r.forCycles >= 1 && r.forCycles <= alarms::kMaxForCycles);
    FUZZ_CHECK(r.has(alarms::kEvent));
    const bool limits = r.above.has_value() || r.below.has_value();
    FUZZ_CHECK(limits != (r.band != alarms::Band::None));
    if (r.above) FUZZ_CHECK(std::isfinite(*r.above));
    if (r.below) FUZZ_CHECK(std::isfinite(*r.below));
    if (r.above && r.below) FUZZ_CHECK(*r.below < *r.above);
    FUZZ_CHECK(r.has(alarms::kCommand) == !r.command.empty());
    if (!r.command.empty()) FUZZ_CHECK(!r.command.front().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const alarms::RulesLoad load = alarms::parseRules(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!load.rules) {
        FUZZ_CHECK(!load.error.empty());
        FUZZ_CHECK(load.error.find('\n') == std::string::npos);
        return 0;
    }
    FUZZ_CHECK(load.error.empty());
    FUZZ_CHECK(load.rules->size() <= alarms::kMaxRules);
    std::set<std::string> names;
    for (const alarms::Rule& r : *load.rules) {
        checkRule(r);
        FUZZ_CHECK(names.insert(r.name).second);
    }
    return 0;
}
