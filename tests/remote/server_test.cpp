// The server with real TCP clients on loopback: limits on clients and lines,
// waiting measurements that block no one, and clients that go mid-wait.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpSocket>
#include <filesystem>
#include <memory>

#include "bench_instrument.h"
#include "process_until.h"
#include "remote/connection.h"
#include "remote/server.h"

namespace {

using remotetest::BenchInstrument;

// A client socket with a line reader on the test's event loop.
class Client {
public:
    explicit Client(quint16 port) { socket_.connectToHost(QHostAddress::LocalHost, port); }

    bool connected() {
        return processUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const std::string& line) {
        connected();
        socket_.write(line.data(), static_cast<qint64>(line.size()));
        socket_.write("\n");
        socket_.flush();
    }
    // The next reply line; "<none>" when none came within `ms`.
    std::string line(int ms = 5000) {
        if (!processUntil([&] { return socket_.canReadLine(); }, ms)) return "<none>";
        QByteArray text = socket_.readLine();
        text.chop(1);
        return text.toStdString();
    }
    std::string ask(const std::string& query) {
        send(query);
        return line();
    }
    bool closedByServer() {
        return processUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; });
    }
    void close() { socket_.abort(); }

private:
    QTcpSocket socket_;
};

// A blocking socket connected to 127.0.0.1:`port`; -1 when it cannot be.
int connectedSocket(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class ServerTest : public ::testing::Test {
protected:
    ServerTest() {
        std::string error;
        server_ = std::make_unique<remote::Server>(
            instrument_, *remote::FileFolder::open(std::filesystem::temp_directory_path(), error), "0.1.0");
        if (!server_->listen(QHostAddress::LocalHost, 0, error)) ADD_FAILURE() << error;
    }

    record::Cycle cycle(float current) const {
        record::Cycle c;
        c.run = 1;
        c.chosen = instrument_.runCircuits();
        for (auto& load : c.loads) load.current = current;
        return c;
    }
    void complete(const record::Cycle& c) {
        instrument_.complete(c);
        server_->cycleCompleted(c);
    }

    BenchInstrument instrument_;
    std::unique_ptr<remote::Server> server_;
};

TEST_F(ServerTest, EightClientsAreServedAndANinthIsTurnedAway) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < remote::Server::kMaxConnections; ++i) {
        clients.push_back(std::make_unique<Client>(server_->port()));
        ASSERT_TRUE(clients.back()->connected());
    }
    ASSERT_TRUE(processUntil([&] { return server_->connectionCount() == remote::Server::kMaxConnections; }));
    Client ninth(server_->port());
    // Not -350, which is the code of a full error queue.
    EXPECT_EQ(ninth.line(), "-310,\"System error;too many connections: all 8 in use\"");
    EXPECT_TRUE(ninth.closedByServer());
    // Each of the eight has its own error queue.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (i % 2 == 0) clients[i]->send("NOPE" + std::to_string(i));
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
        EXPECT_EQ(clients[i]->ask("SYST:ERR?"),
                  i % 2 == 0 ? "-113,\"Undefined header;NOPE" + std::to_string(i) + "\"" : "0,\"No error\"");
    }
    // A place that comes free is taken again.
    clients[0]->close();
    ASSERT_TRUE(processUntil([&] { return server_->connectionCount() == remote::Server::kMaxConnections - 1; }));
    Client again(server_->port());
    EXPECT_EQ(again.ask("*OPC?"), "1");
}

TEST_F(ServerTest, AnOverlongLineIsDroppedAndTheConnectionKept) {
    Client client(server_->port());
    ASSERT_TRUE(client.connected());
    client.send("*IDN?;" + std::string(5000, 'X') + ";*OPC?");
    client.send("*OPC?");
    EXPECT_EQ(client.line(), "1");
    EXPECT_EQ(client.ask("SYST:ERR?"), "-363,\"Input buffer overrun;line longer than 4096 bytes\"");
    EXPECT_EQ(client.ask("SYST:ERR?"), "0,\"No error\"");
}

// Replies a client does not read hold up its own input only; once it reads,
// every reply comes, in order, and another client is served meanwhile. The slow client is a plain non-blocking
// socket, so that nothing reads for it behind the test's back.
TEST_F(ServerTest, AClientThatDoesNotReadIsHeldUpAndThenServedInFull) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server_->port());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    constexpr int kQueries = 100000;  // 1.2 MB of queries, 4.5 MB of replies
    std::string burst;
    for (int i = 0; i < kQueries; ++i) burst += "*IDN?;*OPC?\n";
    std::size_t written = 0;
    auto writeSome = [&] {
        const ssize_t n = ::send(fd, burst.data() + written, burst.size() - written, MSG_NOSIGNAL);
        if (n > 0) written += static_cast<std::size_t>(n);
    };
    // Written without reading, for a while: the server's replies back up
    // (how far the burst gets depends on the kernel's socket buffers).
    processUntil(
        [&] {
            writeSome();
            return written == burst.size();
        },
        1000);
    Client other(server_->port());
    EXPECT_EQ(other.ask("*OPC?"), "1");

    std::string received;
    processUntil(
        [&] {
            writeSome();
            char chunk[65536];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
            return received.size() >= kQueries * std::string("currentsense,EVK21,QZA4480 EVK21B,0.1.0;1\n").size();
        },
        20000);
    ::close(fd);
    std::string expected;
    for (int i = 0; i < kQueries; ++i) expected += "currentsense,EVK21,QZA4480 EVK21B,0.1.0;1\n";
    EXPECT_EQ(written, burst.size());
    EXPECT_TRUE(received == expected) << received.size() << " bytes of " << expected.size();
}

TEST_F(ServerTest, AMeasurementWaitsForItsCycleWithoutHoldingUpOthers) {
    instrument_.requestCircuits(0b101);
    instrument_.requestStart();
    Client waiting(server_->port());
    Client other(server_->port());
    ASSERT_TRUE(waiting.connected() && other.connected());
    // The query after the measurement waits its turn on the same connection.
    waiting.send("MEAS:CURR? (@3);*OPC?");
    ASSERT_TRUE(processUntil([&] { return server_->waitingCount() == 1; }));
    EXPECT_EQ(other.ask("ACQ:STAT?"), "ACQUIRING");
    EXPECT_EQ(waiting.line(100), "<none>");
    complete(cycle(0.75f));
    EXPECT_EQ(waiting.line(), "0.75;1");
    EXPECT_EQ(server_->waitingCount(), 0);
}

// A client that has gone cannot be told from one that only stopped sending
// (both end their side the same way): its measurement is still answered,
// and then its place is free again.
TEST_F(ServerTest, AClientThatGoesMidMeasurementLeavesNothingBehind) {
    instrument_.requestCircuits(0b1);
    instrument_.requestStart();
    {
        Client gone(server_->port());
        ASSERT_TRUE(gone.connected());
        gone.send("MEAS:VOLT?");
        ASSERT_TRUE(processUntil([&] { return server_->waitingCount() == 1; }));
    }
    complete(cycle(0.5f));
    ASSERT_TRUE(processUntil([&] { return server_->connectionCount() == 0; }));
    EXPECT_EQ(server_->waitingCount(), 0);
    Client next(server_->port());
    EXPECT_EQ(next.ask("FETC:CURR?"), "0.5");
}

// A client that shuts down its sending side right after its queries (as
// `printf 'MEAS:CURR?\n' | nc -N` does) gets every reply, then the close.
TEST_F(ServerTest, EveryQueryIsAnsweredAfterTheClientStopsSending) {
    instrument_.requestCircuits(0b1);
    instrument_.requestStart();
    const int fd = connectedSocket(server_->port());
    ASSERT_GE(fd, 0);
    const std::string queries = "*IDN?\nMEAS:CURR?;*OPC?\n*OPC?\n";
    ASSERT_EQ(::send(fd, queries.data(), queries.size(), MSG_NOSIGNAL), static_cast<ssize_t>(queries.size()));
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    ASSERT_TRUE(processUntil([&] { return server_->waitingCount() == 1; }));
    complete(cycle(0.75f));
    std::string received;
    bool ended = false;
    processUntil([&] {
        char chunk[256];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
        ended = n == 0;
        return ended;
    });
    ::close(fd);
    EXPECT_EQ(received, "currentsense,EVK21,QZA4480 EVK21B,0.1.0\n0.75;1\n1\n");
    EXPECT_TRUE(ended) << "the server closes once all is answered";
    EXPECT_TRUE(processUntil([&] { return server_->connectionCount() == 0; }));
}

// A client that sends nothing for the idle time loses its place; one that
// keeps asking, or waits for a measurement, does not.
TEST_F(ServerTest, AnIdleClientIsClosedAndABusyOneKept) {
    server_->setIdleTimeout(std::chrono::milliseconds(250));
    instrument_.requestCircuits(0b1);
    instrument_.requestStart();
    Client idle(server_->port());
    Client asking(server_->port());
    Client measuring(server_->port());
    ASSERT_TRUE(idle.connected() && asking.connected() && measuring.connected());
    measuring.send("MEAS:CURR?");
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(asking.ask("*OPC?"), "1");
        processUntil([] { return false; }, 50);
    }
    EXPECT_TRUE(idle.closedByServer());
    complete(cycle(0.5f));
    EXPECT_EQ(measuring.line(), "0.5");
    EXPECT_EQ(asking.ask("*OPC?"), "1");
    EXPECT_EQ(server_->connectionCount(), 2);
}

TEST_F(ServerTest, AMeasurementWithNoCycleWithinTenSecondsIsStale) {
    instrument_.requestCircuits(0b1);
    instrument_.requestStart();
    Client client(server_->port());
    ASSERT_TRUE(client.connected());
    client.send("MEAS:CURR?;*OPC?");
    EXPECT_EQ(client.line(remote::Connection::kMeasureTimeoutMs + 2000), "1");
    EXPECT_EQ(client.ask("SYST:ERR?"), "-230,\"Data stale;no complete cycle within 10 s\"");
}

}  // namespace
