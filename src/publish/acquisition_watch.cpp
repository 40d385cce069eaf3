// The publishers as watchers of the run: kept apart from publishers.cpp so
// that only this file knows the Acquisition.

#include "acquire/acquisition.h"
#include "publish/publishers.h"

namespace publish {
namespace {

const char* stateName(acquire::RunState state) {
    switch (state) {
        case acquire::RunState::Acquiring:
            return "acquiring";
        case acquire::RunState::Paused:
            return "paused";
        case acquire::RunState::Choosing:
            break;
    }
    return "choosing";
}

// ID_String before any identification holds NULs; only a printable id is one.
std::string printableId(const std::string& id) {
    for (const char c : id) {
        if (c < 0x20 || c > 0x7e) return {};
    }
    return id;
}

}  // namespace

void Publishers::watch(acquire::Acquisition& acquisition) {
    if (empty()) return;
    setBoardId(printableId(acquisition.boardId()));
    setState(stateName(acquisition.runState()), std::chrono::system_clock::now());
    // Direct connections: the cycle is copied into the queues inside the
    // collect step, which is all the collect path pays.
    QObject::connect(&acquisition, &acquire::Acquisition::cycleCompleted, &watcher_,
                     [this](const record::Cycle& cycle) { publish(cycle); });
    QObject::connect(&acquisition, &acquire::Acquisition::identified, &watcher_,
                     [this](const std::string& id) { setBoardId(printableId(id)); });
    QObject::connect(&acquisition, &acquire::Acquisition::stateChanged, &watcher_,
                     [this](acquire::RunState state, bool, std::chrono::system_clock::time_point when) {
                         setState(stateName(state), when);
                     });
}

}  // namespace publish
