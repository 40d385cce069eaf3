/*
 * Gives the words of a run event's "#" line; NewRun and any unlisted value yield "new run".
 */
#include "record/run_event.h"

namespace record {

const char* runEventText(RunEvent event) {
    switch (event) {
        case RunEvent::Started:
            return "started";
        case RunEvent::Paused:
            return "paused";
        case RunEvent::NewRun:
            break;
    }
    return "new run";
}

}  // namespace record
