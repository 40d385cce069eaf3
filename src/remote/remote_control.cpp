/*
 * Builds the remote control and wires it into the run. start parses the listen address, opens the
 * file folder, then creates a RunInstrument over the acquisition and session and a Server on top
 * of it, and makes the server listen. Any failure up to listening returns null with error set, and
 * the partly built object is destroyed on that return. Once listening, completed cycles are
 * forwarded to the server and the session's stops reach recordingStopped, which queues one error
 * on every client for a recording a client started.
 */
#include "remote/remote_control.h"

#include <QDir>

#include "acquire/acquisition.h"
#include "record/session.h"
#include "remote/listen_address.h"
#include "remote/run_instrument.h"
#include "remote/server.h"
#include "version.h"

namespace remote {

RemoteControl::RemoteControl(record::Session& session) : session_(session) {}

// Withdraws the callback that start registered under this pointer, so the session does not call
// into a deleted object.
RemoteControl::~RemoteControl() { session_.unwatchStops(this); }

std::unique_ptr<RemoteControl> RemoteControl::start(acquire::Acquisition& acquisition, record::Session& session,
                                                    const record::RecordingInfo& info, const std::string& address,
                                                    const std::string& folder, std::chrono::milliseconds idleTimeout,
                                                    std::string& error, std::string& warning) {
    const std::optional<ListenAddress> listen = parseListenAddress(address, error);
    if (!listen) return nullptr;
    // The working folder as it is at start: a later change of it moves nothing.
    std::optional<FileFolder> files =
        FileFolder::open(folder.empty() ? QDir::currentPath().toStdString() : folder, error);
    if (!files) {
        error = "--remote-dir: " + error;
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it; hence the plain new.
    std::unique_ptr<RemoteControl> control(new RemoteControl(session));
    control->instrument_ = std::make_unique<RunInstrument>(acquisition, session, info);
    control->server_ = std::make_unique<Server>(*control->instrument_, std::move(*files), CURRENTSENSE_VERSION);
    control->server_->setIdleTimeout(idleTimeout);
    // On failure error already holds the line from Server::listen.
    if (!control->server_->listen(QHostAddress(QString::fromStdString(listen->host)), listen->port, error)) {
        return nullptr;
    }
    // Only a non-loopback address sets warning; otherwise warning is left untouched.
    if (!listen->loopback) warning = exposureWarning(*listen);
    QObject::connect(&acquisition, &acquire::Acquisition::cycleCompleted, control->server_.get(),
                     &Server::cycleCompleted);
    session.watchStops(control.get(),
                       [c = control.get()](const record::RecordingStop& stop) { c->recordingStopped(stop); });
    return control;
}

// REC:STAT? answers 0 from now on; SYST:ERR? says why.
void RemoteControl::recordingStopped(const record::RecordingStop& stop) {
    // A stop of any recording not started through this instrument's startRecording is ignored.
    if (!instrument_->startedHere(stop.recording)) return;
    // A DiskGuard stop becomes Media full (-254); every other cause becomes Mass storage error
    // (-250), with the stop's message as the detail.
    const bool full = stop.cause == record::RecordingStop::Cause::DiskGuard;
    server_->reportToAll(Error{full ? kMediaFull : kMassStorageError, stop.message});
}

}  // namespace remote
