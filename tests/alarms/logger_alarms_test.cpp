// The logger with alarms as a user runs it: the program in its own process
// against the board simulator, whose circuit 1 steps over a limit at a
// scripted cycle.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <fstream>

#include "program_run.h"
#include "real_clients.h"
#include "record/csv_reader.h"
#include "simulator_process.h"

namespace {

// The loads held still, no noise; circuit 1's current goes to 6 A at cycle 3.
const std::vector<std::string> kSteppingBoard = {"--freeze-time", "100", "--noise", "0", "--step", "1:current=6@3"};

// A recording that does not parse fails the test but yields an empty Recording, so the checks
// after it still run and report their own failures.
record::Recording readBack(const std::string& path) {
    std::string error;
    std::optional<record::Recording> recording = record::readRecording(readFile(path), error);
    if (!recording) ADD_FAILURE() << path << " is not a whole recording: " << error;
    return recording.value_or(record::Recording{});
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

// Only lines ended by '\n' are kept; text after the last newline is dropped, so "a\nb" gives
// {"a"}.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    return result;
}

TEST(LoggerAlarms, AFiredAlarmCapturesRunsItsCommandStopsAndFails) {
    SimulatorProcess board(kSteppingBoard);
    ProgramRun run;
    const std::string script = run.file("env.sh");
    // The script writes every environment variable starting with CURRENTSENSE_ALARM, sorted, to
    // the file named by its first argument. The check at the end therefore sees them in
    // alphabetical order.
    writeText(script, "#!/bin/sh\nenv | grep '^CURRENTSENSE_ALARM' | sort > \"$1\"\n");
    ::chmod(script.c_str(), 0700);
    // The script's path and the env.txt path are spliced into the raw JSON string as the command's
    // two elements. The second rule, above 1000 V, never fires.
    writeText(run.file("rules.json"), R"({"version": 1, "rules": [
        {"name": "overcurrent 1", "circuit": 1, "quantity": "current", "above": 4.5, "for_cycles": 2,
         "actions": ["event", "capture", "stop", "command"], "command": [")" +
                                          script + R"(", ")" + run.file("env.txt") + R"("]},
        {"name": "never", "circuit": 1, "quantity": "voltage", "above": 1000}]})");
    run.start({"--headless", "--port", board.path(), "--circuits", "1", "--duration", "120", "--record",
               run.file("rec.csv"), "--alarms", run.file("rules.json"), "--pre", "2", "--post", "2",
               "--fail-on-alarm"});
    // With --fail-on-alarm a fired alarm ends the run with status 6; the test without that flag
    // expects 0.
    ASSERT_EQ(run.wait(std::chrono::seconds(60)), 6) << run.err();

    const record::Recording recording = readBack(run.file("rec.csv"));
    // Rows 0..2 before the step (one more for the reply that carries the
    // conversion before it), two above the limit fire it, two post cycles end it.
    std::size_t firstHigh = 0;
    while (firstHigh < recording.rows.size() && *recording.rows[firstHigh].values[0] < 4.5F) ++firstHigh;
    ASSERT_GE(firstHigh, 2U);
    // With for_cycles 2 the rule fires on the second row above the limit.
    const std::size_t firing = firstHigh + 1;
    // The firing row plus two post cycles gives firing + 3 rows. If firstHigh is 3, firing is 4
    // and the recording holds 7 rows.
    ASSERT_EQ(recording.rows.size(), firing + 3) << run.err();
    ASSERT_FALSE(recording.notes.empty());
    const record::Recording::Note& fired = recording.notes.front();
    // The note comes before the row after the firing one, so it follows the row that fired it.
    EXPECT_EQ(fired.beforeRow, firing + 1);
    EXPECT_EQ(fired.text, "alarm overcurrent 1 fired " + recording.rows[firing].time + " 5.999999");
    EXPECT_NE(run.err().find("\nalarm overcurrent 1 fired " + recording.rows[firing].time), std::string::npos)
        << run.err();

    // The capture: the two cycles before the event's, it, and two after.
    QStringList compact = QString::fromStdString(recording.rows[firing].time).split(QRegularExpression("[-:]"));
    // The space in the rule's name becomes an underscore in the capture's name.
    const std::string captureName = "rec-overcurrent_1-" + compact.join("").toStdString() + ".csv";
    const record::Recording capture = readBack(run.file(captureName));
    // --pre 2 and --post 2 give five rows around the event. On failure the directory listing shows
    // which files were written.
    ASSERT_EQ(capture.rows.size(), 5U)
        << QDir(QString::fromStdString(run.file(""))).entryList().join(' ').toStdString();
    EXPECT_EQ(capture.columns, recording.columns);
    for (std::size_t i = 0; i < capture.rows.size(); ++i) {
        // Capture row i is recording row firing - 2 + i, both its time and its values.
        EXPECT_EQ(capture.rows[i].time, recording.rows[firing - 2 + i].time);
        EXPECT_EQ(capture.rows[i].values, recording.rows[firing - 2 + i].values);
    }

    EXPECT_EQ(lines(readFile(run.file("env.txt"))),
              (std::vector<std::string>{"CURRENTSENSE_ALARM=overcurrent 1", "CURRENTSENSE_ALARM_CIRCUIT=1",
                                        "CURRENTSENSE_ALARM_TIME=" + recording.rows[firing].time,
                                        "CURRENTSENSE_ALARM_VALUE=5.999999"}));
}

TEST(LoggerAlarms, WithoutFailOnAlarmTheStatusIsAsBefore) {
    SimulatorProcess board(kSteppingBoard);
    ProgramRun run;
    writeText(run.file("rules.json"),
              R"({"version": 1, "rules": [{"name": "high", "circuit": 1, "quantity": "current", "above": 4.5}]})");
    // Seven seconds of running with the current held at 6 A after the step: the alarm fires and
    // never clears, and the exit status stays 0.
    run.start({"--headless", "--port", board.path(), "--circuits", "1", "--duration", "7", "--record",
               run.file("rec.csv"), "--alarms", run.file("rules.json")});
    ASSERT_EQ(run.wait(), 0) << run.err();
    // The leading newline makes sure the message starts a line of its own on stderr.
    EXPECT_NE(run.err().find("\nalarm high fired "), std::string::npos) << run.err();
    EXPECT_EQ(run.err().find("alarm high cleared"), std::string::npos) << run.err();
}

// lxi from Debian asks the logger's remote control for the events.
TEST(LoggerAlarms, ARemoteClientReadsTheEvents) {
    ProgramRun run;
    writeText(run.file("rules.json"),
              R"({"version": 1, "rules": [{"name": "any", "circuit": 1, "quantity": "current", "above": -1000}]})");
    const int port = freePort();
    run.start({"--headless", "--simulate", "--circuits", "1", "--record", run.file("rec.csv"), "--duration", "60",
               "--alarms", run.file("rules.json"), "--remote", "127.0.0.1:" + std::to_string(port)});
    // Waits until the remote-control port accepts connections before the tool asks.
    ASSERT_TRUE(listening(port, std::chrono::seconds(20))) << run.err();
    const std::vector<std::string> lxi = {
        "lxi",   "scpi",      "--address", "127.0.0.1",    "--port", std::to_string(port),
        "--raw", "--timeout", "5",         "ALARm:EVENts?"};
    ToolRun asked;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The tool is asked again until its answer holds the event or 20 seconds have passed, since
    // the first cycle may not have come yet.
    do {
        asked = runTool(lxi, 20);
    } while (asked.output.find("alarm any fired") == std::string::npos && std::chrono::steady_clock::now() < deadline);
    // SIGTERM ends the run; the program is expected to exit with status 0 and a readable
    // recording.
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.err();
    EXPECT_EQ(asked.status, 0) << asked.output;
    const record::Recording recording = readBack(run.file("rec.csv"));
    ASSERT_FALSE(recording.rows.empty());
    // The first cycle fires it; its value is the row's current.
    const std::string line = "\"alarm any fired " + recording.rows[0].time + " ";
    EXPECT_EQ(asked.output.rfind(line, 0), 0U) << asked.output;
}

TEST(LoggerAlarms, ABadRulesFileIsAUsageErrorAndNothingRuns) {
    ProgramRun run;
    writeText(run.file("rules.json"),
              R"({"version": 1, "rules": [{"name": "x", "circuit": 7, "quantity": "current", "above": 1}]})");
    run.start({"--headless", "--simulate", "--circuits", "1", "--record", run.file("rec.csv"), "--alarms",
               run.file("rules.json")});
    // A rule for circuit 7 is a usage error: status 2 and one exact line on stderr.
    ASSERT_EQ(run.wait(), 2);
    EXPECT_EQ(run.err(),
              "currentsense: " + run.file("rules.json") + ": rule 1 (\"x\") circuit: 7 is not a circuit 1 to 6\n");
    struct stat st {};
    // stat failing shows that no recording file was created before the rules were refused.
    EXPECT_NE(::stat(run.file("rec.csv").c_str(), &st), 0) << "a recording was created";
}

}  // namespace
