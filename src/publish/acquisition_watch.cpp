// The publishers as watchers of the run: kept apart from publishers.cpp so
// that only this file knows the Acquisition.

#include "acquire/acquisition.h"
#include "publish/publishers.h"

namespace publish {

void Publishers::watch(acquire::Acquisition& acquisition) {
    if (empty()) return;
    setBoardId(acquire::printableBoardId(acquisition.boardId()));
    setState(acquire::runStateWord(acquisition.runState()), std::chrono::system_clock::now());
    // Direct connections: the cycle is copied into the queues inside the
    // collect step, which is all the collect path pays.
    QObject::connect(&acquisition, &acquire::Acquisition::cycleCompleted, &watcher_,
                     [this](const record::Cycle& cycle) { publish(cycle); });
    QObject::connect(&acquisition, &acquire::Acquisition::identified, &watcher_,
                     [this](const std::string& id) { setBoardId(acquire::printableBoardId(id)); });
    QObject::connect(&acquisition, &acquire::Acquisition::stateChanged, &watcher_,
                     [this](acquire::RunState state, bool, std::chrono::system_clock::time_point when) {
                         setState(acquire::runStateWord(state), when);
                     });
}

}  // namespace publish
