// The program with remote control, driven by real clients: the headless
// logger on the built-in simulated board, PyVISA and lxi from Debian in
// processes of their own, and the example script a user would copy.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "program_run.h"
#include "real_clients.h"

namespace {

using std::chrono::seconds;

// The folder of the Python helper scripts, given by a macro the build defines; each PyVISA test
// runs one script from it under debianPython() as a process of its own.
const std::string kScripts = CS_REMOTE_TEST_SCRIPTS;
// Matches one printed number: a decimal with an optional signed exponent, or nan, or an optionally
// signed inf. Its top-level '|' is not grouped, so users wrap it in parentheses, as n does below,
// or the alternatives would split the whole pattern. The exponent needs its sign: under
// regex_match "1.5e-03" matches but "1.5e3" does not.
const std::string kNumber = R"(-?[0-9.]+(e[-+][0-9]+)?|nan|-?inf)";

// getline drops the final newline, so "a\nb\n" gives two lines; an empty line in the middle is
// kept, and an empty text gives none.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The logger on the simulated board, listening on a port of its own.
class Logger {
public:
    // Starts the program headless on the simulated board, with remote control on a free loopback
    // port and the run's own folder, named by run_.file(""), as the remote folder; `extra` options
    // are added after these. ready_ is true only when the port listens within 20 s, so each test
    // asserts ready() before talking to it.
    explicit Logger(std::vector<std::string> extra = {}) : port_(freePort()) {
        std::vector<std::string> args = {"--headless",   "--simulate", "--remote", "127.0.0.1:" + std::to_string(port_),
                                         "--remote-dir", run_.file("")};
        args.insert(args.end(), extra.begin(), extra.end());
        run_.start(args);
        ready_ = listening(port_, seconds(20));
    }
    bool ready() const { return ready_; }
    int port() const { return port_; }
    ProgramRun& run() { return run_; }

    // Each line through PyVISA; the replies to its queries.
    std::vector<std::string> send(const std::vector<std::string>& lines) {
        // Writes the lines, each ending in a newline, to lines.txt in the run's folder; each call
        // overwrites the file from the call before.
        std::ofstream(run_.file("lines.txt")) << [&] {
            std::string text;
            for (const std::string& l : lines) text += l + "\n";
            return text;
        }();
        // The helper gets the port and the file, and its whole output, split into lines, is taken
        // as the replies, so a line without a query must print nothing. A nonzero status fails the
        // test, but the lines are still returned.
        const ToolRun tool =
            runTool({debianPython(), kScripts + "/pyvisa_lines.py", std::to_string(port_), run_.file("lines.txt")});
        EXPECT_EQ(tool.status, 0) << tool.output;
        return linesOf(tool.output);
    }

private:
    ProgramRun run_;
    int port_;
    bool ready_ = false;
};

// One table row: a line PyVISA sends and the pattern its reply line must match in full. Rows with
// no pattern are sent but not read; a later SYST:ERR? row checks their effect.
struct Exchange {
    std::string line;
    std::string reply;  // a regular expression; empty for a line without a query
};

TEST(RealClients, PyvisaDrivesTheLoggerThroughATableOfCommandsAndErrors) {
    Logger logger;
    ASSERT_TRUE(logger.ready()) << logger.run().err();
    // n captures one number; stat is four of them joined by commas, a group that CALC:STAT?
    // returns twice.
    const std::string n = "(" + kNumber + ")";
    const std::string stat = n + "," + n + "," + n + "," + n;
    const std::vector<Exchange> table = {
        {"*IDN?", R"(currentsense,EVK21,[^,]+,[0-9]+\.[0-9]+\.[0-9]+)"},
        {"SYST:VERS?", R"(1999\.0)"},
        {"*OPC?", "1"},
        {"ACQuire:STATe?", "CHOOSING"},
        {"FETC:CURR?;*OPC?", "1"},
        {"SYST:ERR?", R"(-230,"Data stale;no cycle yet")"},
        {"INIT", ""},
        {"SYST:ERR?", R"(-221,"Settings conflict;no circuit chosen")"},
        {"ROUT:CIRC (@1,3:4)", ""},
        {"ROUT:CIRC?", R"(\(@1,3,4\))"},
        {"ROUT:CIRC (@9)", ""},
        {"SYST:ERR?", R"(-222,"Data out of range;.*")"},
        {"CIRC3:GAIN 25;:CIRC3:GAIN?", "25"},
        {"circuit3:gain 11", ""},
        {"SYST:ERR?", R"(-224,"Illegal parameter value;.*")"},
        {"BOGUS:HEADER", ""},
        {"SYST:ERR?", R"(-113,"Undefined header;BOGUS:HEADER")"},
        {"ROUT:CIRC (@1", ""},
        {"SYST:ERR?", R"(-102,"Syntax error;.*")"},
        {"ROUT:CIRC", ""},
        {"SYST:ERR?", R"(-109,"Missing parameter;.*")"},
        {"*IDN? 5;*OPC?", "1"},
        {"SYST:ERR?", R"(-108,"Parameter not allowed;.*")"},
        {"REC:FILE \"../escape.csv\"", ""},
        {"SYST:ERR?", R"(-224,"Illegal parameter value;'\.\.' not allowed")"},
        {"REC:FILE \"run.csv\";REC:STAT ON;REC:STAT?", "1"},
        {"INITiate;ACQ:STAT?", "ACQUIRING"},
        {"ROUT:CIRC (@2)", ""},
        {"SYST:ERR?", R"(-221,"Settings conflict;acquiring")"},
        {"CIRC3:GAIN 20", ""},
        {"SYST:ERR?", R"(-221,"Settings conflict;.*circuit 3.*")"},
        {"MEAS:CURR?", n + "," + n + "," + n},
        {"measure:voltage? (@4)", n},
        {"FETC:VOLT? (@1,4)", n + "," + n},
        {"FETC:CURR? (@2);*OPC?", "1"},  // refused: no reply line of its own
        {"SYST:ERR?", R"(-221,"Settings conflict;circuit 2 is not acquired")"},
        {"FETC:CYCL?", R"(20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z,[0-9]+\.[0-9]{3}(,()" + kNumber + ")?){6}"},
        {"CALC:STAT? 4", "[0-9]+,[0-9]+," + stat + "," + stat + "," + n + "," + n},
        {"REC:ROWS?", "[1-9][0-9]*"},
        {"ABORt;ACQ:STAT?", "PAUSED"},
        {"REC:STAT OFF;REC:STAT?", "0"},
        {"CALC:STAT:CLE;*OPC?", "1"},
        {"*RST;ACQ:STAT?", "CHOOSING"},
        {"SYST:ERR?", R"(0,"No error")"},
    };
    // Every line is sent, but only rows with a pattern read a reply, so expected keeps just those
    // patterns in order, and its size is the number of reply lines.
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (const Exchange& e : table) {
        lines.push_back(e.line);
        if (!e.reply.empty()) expected.push_back(e.reply);
    }
    const std::vector<std::string> replies = logger.send(lines);
    // The count is checked first so that replies[k] below stays in range.
    ASSERT_EQ(replies.size(), expected.size()) << ::testing::PrintToString(replies);
    std::size_t k = 0;
    // k moves only on rows with a pattern, pairing the k-th reply line with the k-th pattern;
    // regex_match needs the whole line to match.
    for (const Exchange& e : table) {
        if (e.reply.empty()) continue;
        EXPECT_TRUE(std::regex_match(replies[k], std::regex(expected[k]))) << e.line << " -> " << replies[k];
        ++k;
    }
    // The recording went into the remote folder, with the run's columns.
    const std::string recorded = readFile(logger.run().file("run.csv"));
    // The header gives time and elapsed time, then a current and a voltage for each chosen
    // circuit: (@1,3:4) chose 1, 3 and 4, giving I1,V1,I3,V3,I4,V4.
    EXPECT_NE(recorded.find("time_utc,elapsed_s,I1_A,V1_V,I3_A,V3_V,I4_A,V4_V\n"), std::string::npos) << recorded;
    logger.run().signal(SIGTERM);
    EXPECT_EQ(logger.run().wait(seconds(10)), 0) << logger.run().err();
}

// One program message, one response message: a PyVISA query reads one line,
// so a line with several queries must answer in one line (the replies joined
// by ';') or every later query reads the reply of an earlier one. The FETCh
// rows check too that a new run hands out no values of the one before.
TEST(RealClients, PyvisaReadsOneReplyLinePerCompoundMessage) {
    Logger logger;
    ASSERT_TRUE(logger.ready()) << logger.run().err();
    const std::string n = "(" + kNumber + ")";
    // FETCh queues this error when no cycle exists; the row after *RST expects it twice, showing
    // that a new run hands out nothing from the one before.
    const std::string stale = R"(-230,"Data stale;no cycle yet")";
    const std::vector<Exchange> table = {
        {"*IDN?;*OPC?;SYST:VERS?", R"(currentsense,EVK21,[^,;]+,[0-9.]+;1;1999\.0)"},
        {"ROUT:CIRC (@2,5);ROUT:CIRC?;ACQ:STAT?", R"(\(@2,5\);CHOOSING)"},
        {"FETC:CURR?;SYST:ERR?;SYST:ERR?", stale + R"(;0,"No error")"},
        {"INIT;ACQ:STAT?", "ACQUIRING"},
        {"MEAS:CURR?;VOLT?", n + "," + n + ";" + n + "," + n},
        {"FETC:VOLT? (@5);FETC:CURR? (@2);*OPC?", n + ";" + n + ";1"},
        {"FETC:CURR? (@2);BOGUS;*OPC?", n + ";1"},
        {"*IDN?;ROUT:CIRC (@1;*OPC?", "currentsense,EVK21,[^;]+"},
        {"SYST:ERR?;SYST:ERR?", R"(-113,"Undefined header;BOGUS";-102,"Syntax error;.*")"},
        {"*RST;FETC:CURR?;FETC:CYCL?;SYST:ERR?;SYST:ERR?", stale + ";" + stale},
        {"ROUT:CIRC (@1);INIT;FETC:VOLT?;SYST:ERR?", stale},
        {"*OPC?", "1"},
    };
    // Every row here has a query, so there is one reply line per row:
    // "FETC:CURR?;SYST:ERR?;SYST:ERR?" answers on one line, with nothing from the refused FETCh
    // and the two errors joined by ';'.
    std::vector<std::string> lines;
    for (const Exchange& e : table) lines.push_back(e.line);
    const std::vector<std::string> replies = logger.send(lines);
    ASSERT_EQ(replies.size(), table.size()) << ::testing::PrintToString(replies);
    for (std::size_t k = 0; k < table.size(); ++k) {
        EXPECT_TRUE(std::regex_match(replies[k], std::regex(table[k].reply))) << table[k].line << " -> " << replies[k];
    }
    logger.run().signal(SIGTERM);
    EXPECT_EQ(logger.run().wait(seconds(10)), 0) << logger.run().err();
}

// How long the server at 127.0.0.1:`port` keeps a client that sends
// nothing; nothing when it has not closed it within `limit`.
std::optional<std::chrono::milliseconds> silentClientKeptFor(int port, seconds limit) {
    // Connects over loopback and waits for one byte. recv returning 0 means the server closed the
    // connection, and the time since just before connect is returned. A failed connect, a receive
    // timeout or a byte of data each gives nullopt.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // SO_RCVTIMEO limits the recv below to `limit`, so a server that never closes makes recv fail
    // after that time instead of blocking the test.
    timeval timeout{static_cast<time_t>(limit.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const auto start = std::chrono::steady_clock::now();
    char byte = 0;
    const bool closed =
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && recv(fd, &byte, 1, 0) == 0;
    close(fd);
    if (!closed) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(RealClients, LxiAsksOverRawTcpAndASilentClientIsClosedAfterRemoteIdle) {
    // An idle limit of one second lets the silent-client check below finish in about a second.
    Logger logger({"--remote-idle", "1s"});
    ASSERT_TRUE(logger.ready()) << logger.run().err();
    const std::vector<std::string> lxi = {
        "lxi", "scpi", "--address", "127.0.0.1", "--port", std::to_string(logger.port()), "--raw", "--timeout", "5"};
    // Each call runs lxi as a separate process, so every command goes over a new raw TCP
    // connection.
    auto ask = [&](const std::string& command) {
        std::vector<std::string> argv = lxi;
        argv.push_back(command);
        return runTool(argv, 30);
    };
    const ToolRun idn = ask("*IDN?");
    EXPECT_EQ(idn.status, 0) << idn.output;
    // A leading ^ in regex_search requires the output to begin with the identity line and its
    // newline.
    EXPECT_TRUE(std::regex_search(idn.output, std::regex(R"(^currentsense,EVK21,[^,\n]+,[0-9.]+\n)"))) << idn.output;
    EXPECT_EQ(ask("ROUT:CIRC (@2,5)").status, 0);
    const ToolRun chosen = ask("ROUTe:CIRCuit?");
    // A later lxi process on a new connection reads the circuits the earlier one chose, so the
    // choice outlasts the connection that made it.
    EXPECT_EQ(chosen.output, "(@2,5)\n");
    // The silent client must be closed within 10 s and no sooner than 900 ms, which is the 1 s
    // idle limit less 100 ms of slack for timing.
    const std::optional<std::chrono::milliseconds> kept = silentClientKeptFor(logger.port(), seconds(10));
    ASSERT_TRUE(kept) << "a silent client is still connected after 10 s";
    EXPECT_GE(kept->count(), 900);
    logger.run().signal(SIGINT);
    EXPECT_EQ(logger.run().wait(seconds(10)), 0) << logger.run().err();
}

TEST(RealClients, EightPyvisaClientsAtOnceAndANinthTurnedAway) {
    Logger logger;
    ASSERT_TRUE(logger.ready()) << logger.run().err();
    // Acquiring, with a first cycle, so that FETCh has values to give.
    ASSERT_EQ(logger.send({"ROUT:CIRC (@1,2)", "INIT", "MEAS:CURR?"}).size(), 1u);
    const ToolRun eight = runTool({debianPython(), kScripts + "/pyvisa_eight.py", std::to_string(logger.port())}, 120);
    EXPECT_EQ(eight.status, 0) << eight.output;
    // The output must match exactly: all eight connections succeed, and the ninth gets a -310
    // naming the limit of 8, then is closed.
    EXPECT_EQ(eight.output, "eight ok\nninth: -310,\"System error;too many connections: all 8 in use\" (closed)\n");
}

TEST(RealClients, TheExampleScriptChoosesStartsReadsTenCyclesAndPrintsStatistics) {
    Logger logger;
    ASSERT_TRUE(logger.ready()) << logger.run().err();
    const ToolRun example = runTool({debianPython(), std::string(CS_EXAMPLES) + "/scpi_example.py", "--port",
                                     std::to_string(logger.port()), "--circuits", "2,5"},
                                    120);
    ASSERT_EQ(example.status, 0) << example.output;
    const std::vector<std::string> lines = linesOf(example.output);
    // One identity line, one state line, ten cycle lines, and one statistics line for each of the
    // two circuits: 14 in all.
    ASSERT_EQ(lines.size(), 1u + 1u + 10u + 2u) << example.output;
    EXPECT_EQ(lines[0].rfind("currentsense,EVK21,", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "state: ACQUIRING circuits: (@2,5)");
    for (int cycle = 1; cycle <= 10; ++cycle) {
        // Cycle 1 is lines[2], after the identity and state lines.
        const std::string& line = lines[static_cast<std::size_t>(1 + cycle)];
        EXPECT_TRUE(
            std::regex_match(line, std::regex("cycle " + std::to_string(cycle) + ": 2: .* A .* V, 5: .* A .* V")))
            << line;
    }
    // Ten cycles measured, and more may have come while they were read.
    const std::regex stats(R"(circuit (2|5): n ([0-9]+)  n_missed 0  I_min .*  charge_Ah .*  energy_Wh .*)");
    for (const std::string& line : {lines[12], lines[13]}) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, stats)) << line;
        // m[1] is the circuit and m[2] the count after "n "; the pattern itself requires n_missed
        // 0.
        EXPECT_GE(std::stoi(m[2]), 10) << line;
    }
}

TEST(RealClients, ThePortAndTheAddressAreCheckedAtStart) {
    Logger first;
    ASSERT_TRUE(first.ready()) << first.run().err();
    ProgramRun taken;
    taken.start({"--headless", "--simulate", "--remote", std::to_string(first.port())});
    EXPECT_EQ(taken.wait(seconds(20)), 2);
    const std::vector<std::string> lines = linesOf(taken.err());
    ASSERT_EQ(lines.size(), 1u) << taken.err();
    EXPECT_NE(lines[0].find("remote control cannot listen on 127.0.0.1:" + std::to_string(first.port())),
              std::string::npos)
        << lines[0];

    ProgramRun wide;
    const int port = freePort();
    wide.start({"--headless", "--simulate", "--remote", "0.0.0.0:" + std::to_string(port), "--duration", "1"});
    EXPECT_EQ(wide.wait(seconds(20)), 0) << wide.err();
    EXPECT_EQ(linesOf(wide.err()).at(0), "currentsense: remote control listens on 0.0.0.0:" + std::to_string(port) +
                                             ": anyone who can reach this machine can drive the board");

    // Each set must be refused at start: a port above 65535, a host name in place of an address, a
    // three-part address, a missing folder, an idle time that is not a duration, and an idle time
    // of zero.
    const std::vector<std::vector<std::string>> refusedLines = {
        {"--remote", "70000"},
        {"--remote", "localhost:5025"},
        {"--remote", "1.2.3:80"},
        {"--remote", std::to_string(freePort()), "--remote-dir", "/nonexistent/folder"},
        {"--remote", std::to_string(freePort()), "--remote-idle", "soon"},
        {"--remote", std::to_string(freePort()), "--remote-idle", "0"},
    };
    for (const std::vector<std::string>& bad : refusedLines) {
        ProgramRun refused;
        std::vector<std::string> args = {"--headless", "--simulate"};
        args.insert(args.end(), bad.begin(), bad.end());
        refused.start(args);
        EXPECT_EQ(refused.wait(seconds(20)), 2) << bad[1];
        EXPECT_EQ(linesOf(refused.err()).size(), 1u) << refused.err();
    }
}

}  // namespace
