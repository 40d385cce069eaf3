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
struct RecordingStop;
}  // namespace record

namespace remote {

class RunInstrument;
class Server;

// The remote control of one program: the server and the instrument it
// drives (the program's run and session), made from the command line's
// --remote and --remote-dir. Both must outlive it. A recording a client
// started that stops on its own (a failed write, the disk guard) is told to
// every client as an error in its queue; the run goes on.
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
    explicit RemoteControl(record::Session& session);
    void recordingStopped(const record::RecordingStop& stop);

    record::Session& session_;
    std::unique_ptr<RunInstrument> instrument_;
    std::unique_ptr<Server> server_;
};

}  // namespace remote
