#pragma once

// The real servers the publishers talk to, started by a test in their own
// processes on a free loopback port with a temporary folder, and stopped
// (killed if need be) when the test ends, passed or failed.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace publishtest {

// A loopback TCP port nobody listens on at the moment of asking.
int freePort();
// Whether something accepts connections on 127.0.0.1:port within `timeout`.
bool waitForPort(int port, std::chrono::milliseconds timeout);

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One server process; its output goes to `logFile`.
class ServerProcess {
public:
    ServerProcess(std::vector<std::string> argv, std::string logFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    // Throws std::runtime_error when it cannot be started.
    void start();
    // SIGKILL: gone without a word, as a crash or a pulled cable would leave it.
    void kill();
    void terminate();
    // SIGSTOP: it still takes connections (the kernel does) and answers
    // nothing, as a hung server does; SIGCONT.
    void pause();
    void resume();
    bool running() const { return pid_ > 0; }
    std::string log() const;

private:
    void reap(int signal);
    std::vector<std::string> argv_;
    std::string logFile_;
    pid_t pid_ = -1;
};

// A mosquitto broker on 127.0.0.1:port() that keeps its sessions and queued
// messages in its folder across a restart. With `tls`, it speaks MQTT over TLS
// with a certificate for 127.0.0.1 signed by a CA of its own (caFile()).
class Broker {
public:
    explicit Broker(bool tls = false);
    std::string caFile() const { return folder_.file("ca.crt"); }
    // A CA that signed nothing of the broker's.
    std::string otherCaFile() const { return folder_.file("other.crt"); }
    void start();  // throws when it does not listen within 5 s
    void kill() { process_.kill(); }
    void pause() { process_.pause(); }
    void resume() { process_.resume(); }
    std::string url() const { return (tls_ ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + std::to_string(port_); }
    int port() const { return port_; }
    std::string log() const { return process_.log(); }

private:
    TempFolder folder_;
    int port_;
    bool tls_;
    ServerProcess process_;
};

// A VictoriaMetrics single node on 127.0.0.1:port() storing into its folder,
// with `extraArgs` after its own.
class TimeSeriesDatabase {
public:
    explicit TimeSeriesDatabase(const std::vector<std::string>& extraArgs = {});
    // A file in its folder, for one it is to read (written before start()).
    std::string file(const std::string& name) const { return folder_.file(name); }
    void start();
    void pause() { process_.pause(); }
    void resume() { process_.resume(); }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::string log() const { return process_.log(); }

private:
    TempFolder folder_;
    int port_;
    ServerProcess process_;
};

std::string readFile(const std::string& path);

}  // namespace publishtest
