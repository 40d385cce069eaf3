#pragma once

#include <memory>
#include <string>

#include "publish/channel.h"

namespace acquire {
class Acquisition;
}
namespace record {
class Session;
struct RecordingInfo;
}  // namespace record
namespace web {
struct AlarmChange;
}

namespace station {

struct Options;

// A part that listens until it is deleted.
class NetworkPart {
public:
    virtual ~NetworkPart() = default;
};

// The live page as the station feeds it.
class LivePage : public NetworkPart {
public:
    virtual void addAlarmRule(const std::string& name, int circuit) = 0;
    virtual void alarmChanged(const web::AlarmChange& change) = 0;
};

// What needs Qt Network (the remote control, the live page, the database's
// publisher over HTTP), built into a module of its own that a run loads
// only when it asks for one of them: a plain logging run maps neither Qt
// Network nor what it brings. The module holds only these parts; the run's
// objects (the acquisition, the session) stay the program's, so one copy of
// each exists and signals connect as in one program.
//
// Each start gives null with one line of why when it cannot work, and may
// add a warning the user should hear even so.
class NetworkParts {
public:
    virtual ~NetworkParts() = default;
    virtual std::unique_ptr<NetworkPart> startRemote(acquire::Acquisition& acquisition, record::Session& session,
                                                     const record::RecordingInfo& info, const Options& options,
                                                     std::string& error, std::string& warning) const = 0;
    virtual std::unique_ptr<LivePage> startLivePage(acquire::Acquisition& acquisition, record::Session& session,
                                                    const Options& options, const std::string& version,
                                                    std::string& error, std::string& warning) const = 0;
    virtual std::unique_ptr<publish::Channel> makeDatabasePublisher(publish::DatabaseSettings settings,
                                                                    publish::Tags tags) const = 0;
};

// The parts, loaded on the first call (the module beside the program, or
// in its private library folder once installed) or linked in; null with
// one line of why when there are none.
const NetworkParts* networkParts(std::string& error);

}  // namespace station

// The module's one entry point, found by name.
extern "C" const station::NetworkParts* currentsense_network_parts();
