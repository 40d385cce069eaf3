/*
 * Turns the acquisition's state changes into run events in the session's recording. A flag shared
 * with the handler remembers whether the last known state was acquiring, so that only a change out
 * of acquiring is marked as paused.
 */
#include "acquire/session_feed.h"

#include <memory>

#include "acquire/acquisition.h"
#include "record/run_event.h"
#include "record/session.h"

namespace acquire {

void markRunEvents(Acquisition& acquisition, record::Session& session, QObject* context) {
    // Seeded from the current state, so a stop that comes before any start is not marked. It is
    // held in a shared pointer because the handler's by-value capture could not otherwise change
    // it.
    auto acquiring = std::make_shared<bool>(acquisition.runState() == RunState::Acquiring);
    QObject::connect(&acquisition, &Acquisition::stateChanged, context,
                     [&session, acquiring](RunState state, bool newRun, std::chrono::system_clock::time_point when) {
                         if (state == RunState::Acquiring) {
                             session.runEvent(newRun ? record::RunEvent::NewRun : record::RunEvent::Started, when);
                         } else if (*acquiring) {
                             session.runEvent(record::RunEvent::Paused, when);
                         }
                         *acquiring = state == RunState::Acquiring;
                     });
}

}  // namespace acquire
