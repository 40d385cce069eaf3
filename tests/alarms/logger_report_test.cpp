// A recording the logger made on the board simulator, with a pause, dropped
// replies, an alarm and rotation, reported on by the logger program: the
// same statistics as the run's own summary, and the charge a hand-made
// trapezoid over the rows gives.
//
// The simulator answers a cycle every 1.3 s, and the run needs rows before
// and after a pause and across a rotation: about ten seconds of it.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "program_run.h"
#include "real_clients.h"
#include "record/csv_reader.h"
#include "simulator_process.h"

namespace {

const std::string kLogger = std::filesystem::path(CS_PROGRAM).parent_path().string() + "/currentsense-logger";

std::vector<std::string> recordingFiles(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("rec-", 0) == 0 && entry.file_size() > 0) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::size_t rowsIn(const std::vector<std::string>& paths) {
    std::size_t rows = 0;
    for (const std::string& path : paths) {
        std::string error;
        if (const auto r = record::readRecording(readFile(path), error)) rows += r->rows.size();
    }
    return rows;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The lines of `text` from the first "circuit " on, with the charge lines
// left out (elapsed_s keeps milliseconds, the run its steady clock).
std::string circuitLinesWithoutCharge(const std::string& text) {
    std::string out;
    std::size_t start = text.find("circuit ");
    while (start != std::string::npos && start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.rfind("  charge ", 0) != 0 && line.rfind("alarm ", 0) != 0) out += line + '\n';
        start = end == std::string::npos ? end : end + 1;
    }
    return out;
}

double chargeOf(const std::string& summary, int circuit) {
    const std::size_t at = summary.find("circuit " + std::to_string(circuit) + "\n");
    const std::size_t charge = summary.find("  charge ", at);
    return std::stod(summary.substr(charge + 9));
}

struct TimedRow {
    double seconds;  // since the first file's start
    std::optional<float> current;
    bool afterBreak;
};

// Circuit 1's current of each row, with the pauses the "#" lines mark. The
// files of a rotating recording carry its elapsed_s on from one to the next.
std::vector<TimedRow> circuitOneRows(const std::vector<std::string>& paths) {
    std::vector<TimedRow> rows;
    // A pause line after a file's last row parts it from the next file's first.
    bool breakCarried = false;
    for (std::size_t f = 0; f < paths.size(); ++f) {
        std::string error;
        const auto r = record::readRecording(readFile(paths[f]), error);
        if (!r) {
            ADD_FAILURE() << error;
            return rows;
        }
        const auto breakBefore = [&](std::size_t row) {
            bool found = false;
            for (const auto& note : r->notes) {
                found |= note.beforeRow == row &&
                         (note.text.rfind("paused ", 0) == 0 || note.text.rfind("started ", 0) == 0);
            }
            return found;
        };
        for (std::size_t i = 0; i < r->rows.size(); ++i) {
            const bool afterBreak = breakBefore(i) || (i == 0 && breakCarried);
            rows.push_back({r->rows[i].elapsedSeconds, r->rows[i].values[0], afterBreak});
        }
        breakCarried = breakBefore(r->rows.size());
    }
    return rows;
}

TEST(LoggerReport, ARecordingWithPauseDropsAlarmAndRotationReportsTheRunsFigures) {
    // Circuit 1 steps over the alarm's limit at cycle 3; every 40th reply is lost.
    SimulatorProcess board({"--freeze-time", "100", "--noise", "0", "--step", "1:current=6@3", "--drop-every", "40"});
    ProgramRun run;
    std::ofstream(run.file("rules.json"))
        << R"({"version": 1, "rules": [{"name": "high", "circuit": 1, "quantity": "current", "above": 4.5}]})";
    const int port = freePort();
    run.start({"--headless", "--port", board.path(), "--circuits", "1,2", "--record", run.file("rec.csv"), "--rotate",
               "4s", "--duration", "60", "--alarms", run.file("rules.json"), "--remote",
               "127.0.0.1:" + std::to_string(port)});
    const std::string folder = std::filesystem::path(run.file("x")).parent_path().string();
    ASSERT_TRUE(listening(port, std::chrono::seconds(20))) << run.err();
    const auto send = [&](const std::string& command) {
        const ToolRun sent = runTool({"lxi", "scpi", "--address", "127.0.0.1", "--port", std::to_string(port), "--raw",
                                      "--timeout", "5", command},
                                     20);
        EXPECT_EQ(sent.status, 0) << sent.output;
    };
    ASSERT_TRUE(waitFor([&] { return rowsIn(recordingFiles(folder)) >= 4; }, std::chrono::seconds(30))) << run.err();
    send("ABOR;ACQ:STAT?");
    const std::size_t beforePause = rowsIn(recordingFiles(folder));
    send("INIT;ACQ:STAT?");
    ASSERT_TRUE(waitFor([&] { return rowsIn(recordingFiles(folder)) >= beforePause + 3; }, std::chrono::seconds(30)));
    run.signal(SIGINT);
    ASSERT_EQ(run.wait(), 0) << run.err();
    const std::string live = run.err();

    const std::vector<std::string> paths = recordingFiles(folder);
    ASSERT_GE(paths.size(), 2U) << live;
    std::string all;
    for (const std::string& path : paths) all += readFile(path);
    EXPECT_NE(all.find("\n# paused "), std::string::npos);
    EXPECT_NE(all.find("\n# alarm high fired "), std::string::npos);
    EXPECT_NE(all.find(",,"), std::string::npos) << "no dropped reply";
    EXPECT_NE(all.find("\n# continued in "), std::string::npos);

    // The files in any order are the one recording.
    ProgramRun report;
    report.setProgram(kLogger);
    std::vector<std::string> args = {"--report"};
    args.insert(args.end(), paths.rbegin(), paths.rend());
    report.start(args);
    ASSERT_EQ(report.wait(), 0) << report.err();
    EXPECT_EQ(circuitLinesWithoutCharge(report.out()), circuitLinesWithoutCharge(live));
    for (int circuit : {1, 2}) {
        EXPECT_NEAR(chargeOf(report.out(), circuit), chargeOf(live, circuit), 1e-3 * chargeOf(live, circuit))
            << circuit;
    }

    // From the second row to the end, by seconds since the start.
    const std::vector<TimedRow> rows = circuitOneRows(paths);
    ASSERT_GE(rows.size(), 3U);
    double trapezoid = 0;
    std::size_t n = 0, missed = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        rows[i].current ? ++n : ++missed;
        if (i == 1 || rows[i].afterBreak || !rows[i].current || !rows[i - 1].current) continue;
        trapezoid += (*rows[i - 1].current + *rows[i].current) / 2.0 * (rows[i].seconds - rows[i - 1].seconds) / 3600;
    }
    ProgramRun json;
    json.setProgram(kLogger);
    args = {"--report"};
    args.insert(args.end(), paths.begin(), paths.end());
    args.insert(args.end(), {"--json", "--from", std::to_string(rows[1].seconds - 0.0005)});
    json.start(args);
    ASSERT_EQ(json.wait(), 0) << json.err();
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json.out())).object();
    const QJsonObject one = object["circuits"].toObject()["1"].toObject();
    EXPECT_EQ(object["files"].toArray().size(), static_cast<int>(paths.size()));
    EXPECT_EQ(one["current"].toObject()["n"].toInt(), static_cast<int>(n)) << json.out();
    EXPECT_EQ(one["current"].toObject()["missed"].toInt(), static_cast<int>(missed)) << json.out();
    EXPECT_NEAR(one["charge_ah"].toDouble(), trapezoid, 1e-12) << json.out();
    EXPECT_TRUE(object["circuits"].toObject().contains("2"));
    EXPECT_FALSE(object["circuits"].toObject().contains("3"));
}

// A file that does not read: one line naming file, line and column, status 2.
TEST(LoggerReport, ABrokenRecordingIsOneLineAndStatusTwo) {
    ProgramRun report;
    report.setProgram(kLogger);
    std::ofstream(report.file("bad.csv"))
        << "# currentsense 0.1.0\n# started: 2026-12-13T11:40:01.423Z\ntime_utc,elapsed_s,I1_A,V1_V\n"
           "2026-12-13T11:40:01.423Z,0.000,1.5,12,\n";
    report.start({"--report", report.file("bad.csv"), "--json"});
    EXPECT_EQ(report.wait(), 2);
    EXPECT_EQ(report.err(), "currentsense-logger: " + report.file("bad.csv") +
                                ":4: column 39: 5 fields where the columns ask for 4\n");
    EXPECT_EQ(report.out(), "");

    // A recording that has its header but no row yet says so.
    ProgramRun empty;
    empty.setProgram(kLogger);
    std::ofstream(empty.file("empty.csv"))
        << "# currentsense 0.1.0\n# started: 2026-12-13T11:40:01.423Z\ntime_utc,elapsed_s,I1_A,V1_V\n";
    empty.start({"--report", empty.file("empty.csv")});
    EXPECT_EQ(empty.wait(), 2);
    EXPECT_EQ(empty.err(), "currentsense-logger: " + empty.file("empty.csv") + ": holds no row yet\n");
}

}  // namespace
