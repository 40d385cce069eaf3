// The HTTP server against rude clients: its limits hold, it answers what it
// can in one line and closes, and a reader that stops never holds up the
// others. The server runs on a thread of its own, as it would beside a run,
// while the test's clients block.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "raw_client.h"
#include "web/http_server.h"

namespace {

using std::chrono::milliseconds;

// Serves the test's fixed answers. The cases expect a request for "/?a=b" to reach the "/" branch,
// so the server hands this function the path without its query. Any other path gets 404.
web::Response route(const std::string& path) {
    if (path == "/") return web::textResponse(200, "hello");
    // 8 << 20 is 8,388,608 bytes, far more than the socket buffers hold, so a client that never
    // reads leaves this answer unfinished.
    if (path == "/large") return web::textResponse(200, std::string(8 << 20, 'x'));
    if (path == "/events") {
        web::Response stream;
        stream.contentType = "text/event-stream";
        stream.eventStream = true;
        // Clients read up to this first text to know their stream has started before anything is
        // broadcast.
        stream.body = "retry: 2000\n\n";
        return stream;
    }
    return web::textResponse(404, "not found");
}

// QCoreApplication keeps references to argc and argv, so they live at namespace scope for the
// whole process.
int argc = 1;
char arg0[] = "tests_web";
char* argv[] = {arg0, nullptr};

// An HttpServer on 127.0.0.1 living on its own thread.
class ServerThread {
public:
    // Each blocking queued call runs its lambda on the server's thread and returns only once the
    // lambda has finished. That is why listening_ and error_ are set before the constructor
    // returns. Port 0 lets the system pick a free port, which port() reads back.
    explicit ServerThread(web::ServerLimits limits) {
        // Only one application object may exist per process, so this one is made only when none
        // exists, and it goes away with this object.
        if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
        // The server has no parent, as moveToThread requires. The destructor deletes it on its own
        // thread.
        server_ = new web::HttpServer(&route, limits);
        server_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            server_, [this] { listening_ = server_->listen(QHostAddress::LocalHost, 0, error_); },
            Qt::BlockingQueuedConnection);
    }
    // The server is deleted before the thread quits. Once its event loop has stopped, a blocking
    // queued call would never run and this would hang.
    ~ServerThread() {
        QMetaObject::invokeMethod(
            server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool listening() const { return listening_; }
    const std::string& error() const { return error_; }
    int port() const { return server_->port(); }
    void broadcast(const std::string& event) {
        QMetaObject::invokeMethod(
            server_, [this, event] { server_->broadcast(event); }, Qt::BlockingQueuedConnection);
    }
    // The call blocks until the lambda has run, so the lambda can write the local through its
    // reference capture. streamsDropped works the same way.
    int clientCount() {
        int count = 0;
        QMetaObject::invokeMethod(
            server_, [&] { count = server_->clientCount(); }, Qt::BlockingQueuedConnection);
        return count;
    }
    uint64_t streamsDropped() {
        uint64_t dropped = 0;
        QMetaObject::invokeMethod(
            server_, [&] { dropped = server_->streamsDropped(); }, Qt::BlockingQueuedConnection);
        return dropped;
    }

private:
    std::unique_ptr<QCoreApplication> app_;
    QThread thread_;
    web::HttpServer* server_ = nullptr;
    bool listening_ = false;
    std::string error_;
};

// One malformed or refused request: a label for failure messages, the raw bytes sent, and the
// status expected.
struct Rude {
    const char* what;
    std::string request;
    int status;
};

TEST(HttpServer, AnswersEachRudeRequestInOneReplyAndCloses) {
    ServerThread server({});
    ASSERT_TRUE(server.listening()) << server.error();
    // The last two cases refuse a head once it outgrows the limit, whether or not its blank line
    // ever comes.
    const std::vector<Rude> cases = {
        {"a plain GET", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 200},
        {"a query is no other path", "GET /?a=b HTTP/1.0\r\n\r\n", 200},
        {"a head with bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", 200},
        {"POST", "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
        {"PUT", "PUT /metrics HTTP/1.1\r\n\r\n", 405},
        {"a path that is no file", "GET /../../etc/passwd HTTP/1.1\r\n\r\n", 404},
        {"no HTTP version", "GET /\r\n\r\n", 400},
        {"no path", "GET http://example.com/ HTTP/1.1\r\n\r\n", 400},
        {"a head of 9 KiB", "GET / HTTP/1.1\r\nX-Filler: " + std::string(std::size_t{9} * 1024, 'a') + "\r\n\r\n", 431},
        {"a head that never ends", "GET / HTTP/1.1\r\nX-Filler: " + std::string(std::size_t{64} * 1024, 'a'), 431},
    };
    // Each case gets a fresh connection, so a close after one answer never affects the next case.
    for (const Rude& rude : cases) {
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(rude.request);
        const std::string reply = client.readUntilClosed(milliseconds(3000));
        EXPECT_EQ(statusOf(reply), rude.status) << rude.what << ":\n" << reply;
        // With a zero wait this only confirms that the read above ended because the server closed,
        // not because its 3 s ran out.
        EXPECT_TRUE(client.closedWithin(milliseconds(0))) << rude.what;
        EXPECT_NE(reply.find("Content-Security-Policy: default-src 'none'; script-src 'self';"), std::string::npos)
            << rude.what;
        if (rude.status == 405) EXPECT_NE(reply.find("Allow: GET, HEAD\r\n"), std::string::npos);
    }
}

TEST(HttpServer, HeadGetsTheFieldsOfGetWithoutTheBody) {
    ServerThread server({});
    ASSERT_TRUE(server.listening()) << server.error();
    RawClient client(server.port());
    client.send("HEAD / HTTP/1.1\r\n\r\n");
    const std::string reply = client.readUntilClosed(milliseconds(3000));
    EXPECT_EQ(statusOf(reply), 200);
    // Six bytes is the length a GET of "/" would carry, and nothing may follow the blank line.
    EXPECT_NE(reply.find("Content-Length: 6\r\n"), std::string::npos) << reply;
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), "");
}

TEST(HttpServer, TurnsAwayTheSeventeenthClientAndTakesOneWhenAPlaceIsFree) {
    ServerThread server({});
    ASSERT_TRUE(server.listening()) << server.error();
    // Sixteen that connect and send nothing yet hold every place.
    std::vector<std::unique_ptr<RawClient>> holders;
    // The default limits allow sixteen connections, so these idle clients fill every place.
    for (int i = 0; i < 16; ++i) {
        holders.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(holders.back()->connected());
    }
    {
        RawClient seventeenth(server.port());
        seventeenth.send("GET / HTTP/1.1\r\n\r\n");
        const std::string reply = seventeenth.readUntilClosed(milliseconds(3000));
        EXPECT_EQ(statusOf(reply), 503) << reply;
        EXPECT_NE(reply.find("all 16 in use"), std::string::npos) << reply;
    }
    // One of them asks and goes: its place is free again.
    holders.front()->send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(statusOf(holders.front()->readUntilClosed(milliseconds(3000))), 200);
    // Erasing the client destroys it together with its socket.
    holders.erase(holders.begin());
    bool served = false;
    // The server may not yet have seen the close, so a new client is retried up to 50 times, 10 ms
    // apart.
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        RawClient next(server.port());
        next.send("GET / HTTP/1.1\r\n\r\n");
        served = statusOf(next.readUntilClosed(milliseconds(3000))) == 200;
        if (!served) QThread::msleep(10);
    }
    EXPECT_TRUE(served);
}

TEST(HttpServer, ClosesAClientThatDoesNotFinishItsHeadOrTakeItsAnswerInTime) {
    web::ServerLimits limits;
    // 150 ms without progress ends a connection.
    limits.idle = milliseconds(150);
    ServerThread server(limits);
    ASSERT_TRUE(server.listening()) << server.error();
    RawClient slow(server.port());
    slow.send("GET / HTTP/1.1\r\nHost: x\r\n");
    // A head without its blank line stays open past 50 ms but is closed within 2 s, and gets no
    // reply.
    EXPECT_FALSE(slow.closedWithin(milliseconds(50)));
    EXPECT_TRUE(slow.closedWithin(milliseconds(2000)));
    EXPECT_EQ(slow.received(), "");
    // An answer far larger than the socket buffers, never read.
    RawClient stalled(server.port(), 4096);
    stalled.send("GET /large HTTP/1.1\r\n\r\n");
    QThread::msleep(50);
    // After 50 ms the stalled client still holds its place, its answer only partly sent.
    EXPECT_EQ(server.clientCount(), 1);
    // Polls up to 200 times 10 ms, 2 s in all, for the idle limit to drop the connection although
    // its answer is unfinished.
    for (int i = 0; i < 200 && server.clientCount() > 0; ++i) QThread::msleep(10);
    EXPECT_EQ(server.clientCount(), 0);
}

TEST(HttpServer, DropsAStalledEventReaderWhileAnotherGetsEveryEvent) {
    web::ServerLimits limits;
    // Small limits on queued events and on the stream send buffer, so the stalled reader outgrows
    // them quickly.
    limits.backlogEvents = 8;
    limits.streamSendBuffer = 32 * 1024;
    ServerThread server(limits);
    ASSERT_TRUE(server.listening()) << server.error();
    RawClient reader(server.port());
    RawClient stalled(server.port(), 4096);
    // Both streams are open before the first broadcast, so each should receive every event.
    for (RawClient* client : {&reader, &stalled}) {
        client->send("GET /events HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(client->readUntil("retry: 2000\n\n", milliseconds(3000)));
    }
    EXPECT_NE(reader.received().find("Content-Type: text/event-stream\r\n"), std::string::npos);
    // Far more than the two small socket buffers and the backlog hold; the
    // stalled one reads nothing from now on.
    const std::string payload(1000, 'x');
    const int events = 200;
    // 200 events of about 1 KB each come to some 200 KB, against a 32 KiB buffer and a backlog of
    // 8.
    for (int i = 0; i < events; ++i) {
        server.broadcast("data: " + std::to_string(i) + " " + payload + "\n\n");
        // Reading up to every tenth event keeps the reader's socket drained, so the reader never
        // falls behind.
        if (i % 10 == 0) ASSERT_TRUE(reader.readUntil("data: " + std::to_string(i) + " ", milliseconds(3000))) << i;
    }
    EXPECT_TRUE(reader.readUntil("data: " + std::to_string(events - 1) + " ", milliseconds(3000)));
    EXPECT_EQ(server.streamsDropped(), 1U);
    EXPECT_TRUE(stalled.closedWithin(milliseconds(3000)));
    // The stalled reader got under half of the 200 × 1000 = 200,000 payload bytes, that is, fewer
    // than 100,000.
    EXPECT_LT(stalled.received().size(), std::size_t{events} * payload.size() / 2);
}

}  // namespace
