#pragma once

class QObject;

namespace record {
class Session;
}

namespace acquire {

class Acquisition;

// Marks the run's changes in the session's recording: the first START after
// a RESET as a new run, START after PAUSE as started, and every stop of
// acquiring (PAUSE, RESET while acquiring) as paused. `context` ends the
// connection when it goes.
void markRunEvents(Acquisition& acquisition, record::Session& session, QObject* context);

}  // namespace acquire
