/*
 * Formats an event as one line of name, kind and UTC time, and adds the value for fired and
 * cleared events.
 */
#include "alarms/event.h"

#include "record/csv_text.h"

namespace alarms {

std::string eventText(const Event& event) {
    std::string text = "alarm " + event.name + ' ';
    switch (event.kind) {
        case Event::Kind::Fired:
            text += "fired ";
            break;
        case Event::Kind::Cleared:
            text += "cleared ";
            break;
        case Event::Kind::Note:
            // A note carries its own text in place of the kind, and has no value.
            return text + event.text + ' ' + record::utcText(event.utcMs);
    }
    text += record::utcText(event.utcMs);
    text += ' ';
    record::appendSingle(text, static_cast<float>(event.value));
    return text;
}

}  // namespace alarms
