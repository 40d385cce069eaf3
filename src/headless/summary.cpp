#include "headless/summary.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace headless {
namespace {

// Six significant digits: more than a readout shows, enough to compare runs.
std::ostringstream numberStream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(6);
    return out;
}

void appendQuantity(std::ostringstream& out, const char* name, const char* unit, const record::Summary& s) {
    out << "  " << name << ' ' << unit << ": n " << s.n << "  missed " << s.missed;
    if (s.n > 0) out << "  min " << s.min << "  mean " << s.mean << "  max " << s.max << "  σ " << s.stddev;
    // OVER and ---- have no place in a mean; say how many there were.
    if (s.nonFinite > 0) out << "  (" << s.nonFinite << " beyond the readout's range, left out)";
    out << '\n';
}

}  // namespace

std::string summaryText(const record::Statistics& statistics, uint8_t circuits,
                        const record::RecordingFigures& recording) {
    std::ostringstream out = numberStream();
    // A logger under remote control may have recorded nothing at all.
    if (recording.fileName.empty()) {
        out << "nothing recorded\n";
    } else {
        out << recording.rows << (recording.rows == 1 ? " row" : " rows") << " recorded to ";
        if (recording.files > 1) out << recording.files << " files, the last ";
        out << recording.fileName << " (" << std::fixed << std::setprecision(1) << recording.seconds
            << " s from the first to the last";
        if (recording.files > 1) out << ", " << recording.bytes << " bytes in all";
        out << ")\n";
    }
    out << std::defaultfloat << std::setprecision(6);
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        if (((circuits >> (n - 1)) & 1U) == 0) continue;
        const record::CircuitStatistics c = statistics.circuit(n);
        out << "circuit " << n << '\n';
        appendQuantity(out, "current", "A", c.current);
        appendQuantity(out, "voltage", "V", c.voltage);
        out << "  charge " << c.chargeAh << " A·h, energy " << c.energyWh << " W·h\n";
    }
    return out.str();
}

}  // namespace headless
