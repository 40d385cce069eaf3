/*
 * Runs real servers for tests as child processes on loopback ports. freePort lets the kernel pick
 * a port, and waitForPort polls that port with connects until something answers. TempFolder makes
 * a private folder and deletes it with its contents when it ends. ServerProcess spawns one program
 * with its output appended to a log file and stops it with signals. Broker and TimeSeriesDatabase
 * each own a folder, a port and a ServerProcess, prepare everything in their constructors, and
 * need start() before a client can connect.
 */
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace publishtest {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// Binding to port 0 makes the kernel choose a free port, which getsockname reads back; the socket
// is then closed, so the port is only known free as of that moment.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("no free port");
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Each try uses a fresh socket and a refused connect is followed by a 20 ms pause, so a 5 s
// timeout allows at most about 250 tries.
bool waitForPort(int port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(port);
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cs-publish-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ServerProcess::ServerProcess(std::vector<std::string> argv, std::string logFile)
    : argv_(std::move(argv)), logFile_(std::move(logFile)) {}

ServerProcess::~ServerProcess() { kill(); }

void ServerProcess::start() {
    if (pid_ > 0) throw std::runtime_error(argv_[0] + " is already running");
    std::vector<char*> argv;
    // The pointers point into argv_'s strings, and the final nullptr ends the list as posix_spawn
    // requires.
    for (std::string& a : argv_) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log is opened on the child's stdout in append mode and stdout is then copied onto
    // stderr, so both streams land in one file that keeps growing across restarts.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn does not search PATH, so argv_[0] must be a path to the program; it returns an
    // error number instead of setting errno, hence strerror(rc).
    const int rc = posix_spawn(&pid_, argv_[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv_[0] + ": " + std::strerror(rc));
    }
}

void ServerProcess::reap(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    ::kill(pid_, SIGCONT);  // a paused process takes a SIGTERM only once it runs
    // waitpid blocks until the child has ended and collects it, leaving no zombie; clearing pid_
    // makes running() false and later stops do nothing.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ServerProcess::kill() { reap(SIGKILL); }
void ServerProcess::terminate() { reap(SIGTERM); }

void ServerProcess::pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void ServerProcess::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}
std::string ServerProcess::log() const { return readFile(logFile_); }

namespace {

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A CA and a server certificate for 127.0.0.1, made with the openssl tool.
void makeCertificates(const TempFolder& f) {
    const std::string quiet = " 2>/dev/null";
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=cs-test-ca -keyout " + f.file("ca.key") +
        " -out " + f.file("ca.crt") + quiet);
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=cs-other-ca -keyout " + f.file("other.key") +
        " -out " + f.file("other.crt") + quiet);
    run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + f.file("server.key") + " -out " +
        f.file("server.csr") + quiet);
    std::ofstream(f.file("san")) << "subjectAltName=IP:127.0.0.1\n";
    run("openssl x509 -req -days 1 -in " + f.file("server.csr") + " -CA " + f.file("ca.crt") + " -CAkey " +
        f.file("ca.key") + " -CAcreateserial -extfile " + f.file("san") + " -out " + f.file("server.crt") + quiet);
}

}  // namespace

// Members are built in declaration order, folder_ before port_ and process_, so the folder exists
// when process_'s arguments name files in it. The configuration is only written here; mosquitto
// reads it when start() runs.
Broker::Broker(bool tls)
    : port_(freePort()),
      tls_(tls),
      process_({"/usr/sbin/mosquitto", "-c", folder_.file("mosquitto.conf")}, folder_.file("mosquitto.log")) {
    if (tls_) makeCertificates(folder_);
    std::ofstream conf(folder_.file("mosquitto.conf"));
    // Started as root, mosquitto would become the user "mosquitto", who may
    // not read the test's private folder: it keeps the test's own user.
    if (geteuid() == 0) conf << "user root\n";
    if (tls_) {
        conf << "listener " << port_ << " 127.0.0.1\n"
             << "cafile " << folder_.file("ca.crt") << "\ncertfile " << folder_.file("server.crt") << "\nkeyfile "
             << folder_.file("server.key") << "\n";
    } else {
        conf << "listener " << port_ << " 127.0.0.1\n";
    }
    // Persistence into the folder, saved after each change, lets sessions and queued messages
    // survive a kill and restart. Logging to stdout sends the broker's output into mosquitto.log.
    conf << "allow_anonymous true\n"
         << "persistence true\n"
         << "persistence_location " << folder_.path() << "/\n"
         << "autosave_interval 1\n"
         << "autosave_on_changes true\n"
         << "log_dest stdout\n";
}

void Broker::start() {
    process_.start();
    if (!waitForPort(port_, std::chrono::seconds(5))) throw std::runtime_error("mosquitto did not listen:\n" + log());
}

namespace {

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

// port_ is declared before process_, so it already holds the chosen port when the listen address
// is built; extraArgs follow the fixed arguments.
TimeSeriesDatabase::TimeSeriesDatabase(const std::vector<std::string>& extraArgs)
    : port_(freePort()),
      process_(joined({"/usr/bin/victoria-metrics", "-httpListenAddr", "127.0.0.1:" + std::to_string(port_),
                       "-storageDataPath", folder_.file("data"), "-retentionPeriod", "100y"},
                      extraArgs),
               folder_.file("victoria-metrics.log")) {}

void TimeSeriesDatabase::start() {
    process_.start();
    if (!waitForPort(port_, std::chrono::seconds(10))) {
        throw std::runtime_error("victoria-metrics did not listen:\n" + log());
    }
}

}  // namespace publishtest
