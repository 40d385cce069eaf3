#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "record/csv_recorder.h"

namespace acquire {
class Acquisition;
}
namespace record {
class Session;
}

namespace remote {

class RunInstrument;
class Server;

// The remote control of one program: the server and the instrument it
// drives (the program's run and session), made from the command line's
// --remote and --remote-dir. Both must outlive it.
class RemoteControl {
public:
    // Nothing with `error` set (one line) when the address is no address,
    // the folder no folder or the port taken. `warning` gets the line to
    // print when the address reaches beyond this machine. A client that
    // sends nothing for `idleTimeout` is closed.
    static std::unique_ptr<RemoteControl> start(acquire::Acquisition& acquisition, record::Session& session,
                                                const record::RecordingInfo& info, const std::string& address,
                                                const std::string& folder, std::chrono::milliseconds idleTimeout,
                                                std::string& error, std::string& warning);
    ~RemoteControl();

    Server& server() { return *server_; }

private:
    RemoteControl() = default;

    std::unique_ptr<RunInstrument> instrument_;
    std::unique_ptr<Server> server_;
};

}  // namespace remote
