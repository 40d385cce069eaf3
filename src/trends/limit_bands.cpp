/*
 * limitBands turns a circuit's configured limits into bands per quantity: a red band runs to
 * infinity beyond each finite threshold, and each yellow band is kept only when its low is below
 * its high. A circuit number outside 1 to kCircuitCount gives no bands.
 */
#include "trends/limit_bands.h"

#include <cmath>
#include <limits>

#include "measure/circuits.h"

namespace trends {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

void addBands(Quantity q, const measure::Limits& limits, std::vector<LimitBand>& out) {
    // An infinite threshold means no red band on that side.
    if (std::isfinite(limits.redBelow)) out.push_back({q, Severity::Beyond, -kInf, limits.redBelow});
    if (std::isfinite(limits.redAbove)) out.push_back({q, Severity::Beyond, limits.redAbove, kInf});
    for (const measure::Band& b : limits.yellow) {
        // Empty or inverted yellow bands are dropped.
        if (b.low < b.high) out.push_back({q, Severity::Warning, b.low, b.high});
    }
}

}  // namespace

std::vector<LimitBand> limitBands(int circuit) {
    std::vector<LimitBand> out;
    if (circuit < 1 || circuit > measure::kCircuitCount) return out;
    // Circuits are numbered from 1, the table from 0.
    const measure::Circuit& c = measure::kCircuits[circuit - 1];
    addBands(Quantity::Current, c.currentLimits, out);
    addBands(Quantity::Voltage, c.voltageLimits, out);
    return out;
}

}  // namespace trends
