// The parts of a run that need Qt Network, behind station::NetworkParts:
// built as the module the logger loads on demand, and linked into the
// window program and the tests.

#include <QHostAddress>

#include "publish/database_publisher.h"
#include "remote/listen_address.h"
#include "remote/remote_control.h"
#include "station/network_parts.h"
#include "station/options.h"
#include "web/live_endpoint.h"

namespace station {
namespace {

// Holds the remote control so that deleting the part deletes it, which destroys its server and
// withdraws its stop watcher; nothing else is exposed.
class RemotePart final : public NetworkPart {
public:
    explicit RemotePart(std::unique_ptr<remote::RemoteControl> remote) : remote_(std::move(remote)) {}

private:
    std::unique_ptr<remote::RemoteControl> remote_;
};

// Owns the live endpoint and forwards the two station calls to it unchanged.
class LivePagePart final : public LivePage {
public:
    explicit LivePagePart(std::unique_ptr<web::LiveEndpoint> endpoint) : endpoint_(std::move(endpoint)) {}
    void addAlarmRule(const std::string& name, int circuit) override { endpoint_->addAlarmRule(name, circuit); }
    void alarmChanged(const web::AlarmChange& change) override { endpoint_->alarmChanged(change); }

private:
    std::unique_ptr<web::LiveEndpoint> endpoint_;
};

// Holds no state, so one constant instance serves every call.
class QtNetworkParts final : public NetworkParts {
public:
    std::unique_ptr<NetworkPart> startRemote(acquire::Acquisition& acquisition, record::Session& session,
                                             const record::RecordingInfo& info, const Options& options,
                                             std::string& error, std::string& warning) const override {
        // Passes the command line's address, folder and idle time through; start fills error and
        // warning.
        auto remote = remote::RemoteControl::start(acquisition, session, info, options.remoteAddress,
                                                   options.remoteFolder, options.remoteIdle, error, warning);
        // Null from start stays null here, with error already set.
        if (!remote) return nullptr;
        return std::make_unique<RemotePart>(std::move(remote));
    }

    std::unique_ptr<LivePage> startLivePage(acquire::Acquisition& acquisition, record::Session& session,
                                            const Options& options, const std::string& version, std::string& error,
                                            std::string& warning) const override {
        // The option's name is passed along with the address text.
        const std::optional<remote::ListenAddress> address =
            remote::parseListenAddress(options.httpAddress, error, "--http");
        if (!address) return nullptr;
        // The endpoint is built before it listens; if listening fails, it is destroyed on that
        // return.
        auto endpoint = std::make_unique<web::LiveEndpoint>(
            acquisition, session, web::EndpointInfo{options.publishing.tags.board, options.linkText, version});
        if (!endpoint->listen(QHostAddress(QString::fromStdString(address->host)), address->port, error))
            return nullptr;
        // As for the remote control, the warning comes only for a non-loopback address, here
        // naming the live page and what it lets others do.
        if (!address->loopback) warning = remote::exposureWarning(*address, "the live page", "watch the board");
        return std::make_unique<LivePagePart>(std::move(endpoint));
    }

    std::unique_ptr<publish::Channel> makeDatabasePublisher(publish::DatabaseSettings settings,
                                                            publish::Tags tags) const override {
        // Built with no check; settings and tags are moved in.
        return std::make_unique<publish::DatabasePublisher>(std::move(settings), std::move(tags));
    }
};

}  // namespace
}  // namespace station

// extern "C" keeps the name unmangled, so the loader's dlsym finds it as
// currentsense_network_parts; where the parts are linked in, it is called directly.
extern "C" const station::NetworkParts* currentsense_network_parts() {
    // A function-local static, built on the first call and returned by address to every caller
    // until the program ends.
    static const station::QtNetworkParts parts;
    return &parts;
}
