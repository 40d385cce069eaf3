/*
 * Turns a publisher's end-of-run Delivery into one line of text, cycles first and then alarm
 * events, each as delivered, dropped and refused counts.
 */
#include "publish/delivery.h"

namespace publish {
namespace {

void appendTally(std::string& out, const char* what, const Tally& t) {
    out += what;
    out += ' ' + std::to_string(t.delivered) + " delivered, " + std::to_string(t.dropped) +
           " dropped from the queue, " + std::to_string(t.refused) + " refused";
}

}  // namespace

std::string deliveryText(const Delivery& delivery) {
    std::string out = delivery.to + ": ";
    appendTally(out, "cycles", delivery.cycles);
    // The refused line count appears only when non-zero, and reads "line" for exactly one.
    if (delivery.linesRefused > 0) {
        out += " (" + std::to_string(delivery.linesRefused) + (delivery.linesRefused == 1 ? " line)" : " lines)");
    }
    appendTally(out += "; ", "alarm events", delivery.alarms);
    return out;
}

}  // namespace publish
