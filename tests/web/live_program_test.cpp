// The program with --http against the real readers of what it serves: the
// Prometheus client's parser, a victoria-metrics that scrapes it each second,
// a headless Chromium showing the page, and rude clients. What they got is
// held against the recording of the same run.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "core/panel_state.h"
#include "measure/circuits.h"
#include "program_run.h"
#include "raw_client.h"
#include "real_clients.h"
#include "record/calibration.h"
#include "record/calibration_file.h"
#include "record/csv_text.h"
#include "server_process.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The directory of the Python helper scripts, given at build time.
const std::string kScripts = CS_WEB_TEST_SCRIPTS;

std::string address(int port) { return "127.0.0.1:" + std::to_string(port); }

// The body of GET `path`; empty when there was no 200.
std::string get(int port, const std::string& path) {
    // Connection: close lets the read end at the server's close, within 5 s. A body is returned
    // only for status 200 with a blank line after the head.
    RawClient client(port);
    client.send("GET " + path + " HTTP/1.1\r\nHost: " + address(port) + "\r\nConnection: close\r\n\r\n");
    const std::string reply = client.readUntilClosed(seconds(5));
    const std::size_t body = reply.find("\r\n\r\n");
    return statusOf(reply) == 200 && body != std::string::npos ? reply.substr(body + 4) : std::string();
}

// A recording's rows by their time text, each as column name -> field.
using Rows = std::map<std::string, std::map<std::string, std::string>>;

// Skips empty lines and lines starting with '#'; the first other line names the columns. Each
// later row is keyed by its first field and holds each field under its column. For example, a
// header "utc,I1_A" and a line "T,0.5" give rows["T"] = {utc: T, I1_A: 0.5}. Fields beyond the
// header are dropped, and two rows with the same time merge.
Rows rowsOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> columns;
    Rows rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        if (columns.empty()) {
            columns = fields;
            continue;
        }
        for (std::size_t i = 0; i < fields.size() && i < columns.size(); ++i) rows[fields[0]][columns[i]] = fields[i];
    }
    return rows;
}

// The times come in the map's order of the time texts. The optional is dereferenced unchecked, so
// every key must parse.
std::vector<int64_t> rowTimes(const Rows& rows) {
    std::vector<int64_t> times;
    for (const auto& row : rows) times.push_back(*record::parseUtc(row.first));
    return times;
}

TEST(LiveProgram, AScraperEachSecondStoresTheRowsOfTheRunAndTheParserReadsTheText) {
    ProgramRun run;
    const int port = freePort();
    // The scraper reads every second and honours the timestamps in the text, so stored points
    // carry the cycles' own times and can be matched to recording rows.
    std::ofstream(run.file("scrape.yml")) << "global:\n  scrape_interval: 1s\n"
                                          << "scrape_configs:\n  - job_name: currentsense\n"
                                          << "    honor_timestamps: true\n"
                                          << "    static_configs:\n      - targets: ['" << address(port) << "']\n";
    // One rule that fires at the first cycle, one that never does.
    std::ofstream(run.file("rules.json"))
        << R"({"version": 1, "rules": [{"name": "always", "circuit": 1, "quantity": "current", "above": -100},)"
        << R"({"name": "never", "circuit": 4, "quantity": "voltage", "above": 1000}]})";
    // The database scrapes the program's address from the config written above.
    publishtest::TimeSeriesDatabase db({"-promscrape.config", run.file("scrape.yml")});
    db.start();
    // Circuits 1 and 4 for 7 s, so the rows and the scraped series cover the same two circuits.
    run.start({"--headless", "--simulate", "--circuits", "1,4", "--record", run.file("run.csv"), "--alarms",
               run.file("rules.json"), "--duration", "7", "--http", address(port)});
    ASSERT_TRUE(listening(port, seconds(20))) << run.err();

    std::string text;
    // Polls up to 100 times 100 ms, about 10 s, until the text carries a current sample, which
    // shows the first cycle has reached the server.
    for (int i = 0; i < 100 && text.find("currentsense_current_amperes{") == std::string::npos; ++i) {
        std::this_thread::sleep_for(milliseconds(100));
        text = get(port, "/metrics");
    }
    std::ofstream(run.file("metrics.txt")) << text;
    // A nonzero status means the Prometheus client's parser refused the text. Its report names
    // counter families without the _total suffix.
    const ToolRun parsed = runTool({debianPython(), kScripts + "/parse_exposition.py", run.file("metrics.txt")}, 30);
    ASSERT_EQ(parsed.status, 0) << parsed.output << "\n" << text;
    for (const char* line :
         {"family currentsense_current_amperes gauge", "family currentsense_voltage_volts gauge",
          "family currentsense_power_watts gauge", "family currentsense_charge_ampere_hours counter",
          "family currentsense_energy_watt_hours counter", "family currentsense_cycles counter",
          "family currentsense_missed counter", "family currentsense_recording_rows counter",
          "family currentsense_alarm_active gauge", "sample currentsense_state{board=sim,state=acquiring} 1.0",
          "sample currentsense_info{board=sim,link=simulated,version=",
          "sample currentsense_alarm_active{board=sim,circuit=1,rule=always} 1.0",
          "sample currentsense_alarm_active{board=sim,circuit=4,rule=never} 0.0",
          "sample currentsense_current_amperes{board=sim,circuit=4,device=QZB592XRWNP6} "}) {
        EXPECT_NE(parsed.output.find(line), std::string::npos) << line << "\n" << parsed.output;
    }
    ASSERT_EQ(run.wait(seconds(30)), 0) << run.err();

    const Rows rows = rowsOf(run.file("run.csv"));
    ASSERT_GE(rows.size(), 4U);
    get(db.port(), "/internal/force_flush");
    const std::string exported =
        get(db.port(),
            "/api/v1/export?match[]=%7B__name__%3D~%22currentsense_(current_amperes%7Cvoltage_volts)%22%7D&start=0");
    std::map<std::string, std::map<int64_t, double>> series;  // "I1_A" -> time -> value
    std::istringstream lines(exported);
    for (std::string line; std::getline(lines, line);) {
        // A scrape that failed or a target that went away leaves a staleness
        // mark, written as a bare NaN (no JSON) or null: no point either way.
        QByteArray json = QByteArray::fromStdString(line);
        json.replace("NaN", "null");
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        const QJsonObject m = o["metric"].toObject();
        const bool current = m["__name__"].toString() == "currentsense_current_amperes";
        // Maps a series to its recording column, so the current of circuit 4 becomes I4_A and the
        // voltage of circuit 1 becomes V1_V.
        const std::string column =
            std::string(current ? "I" : "V") + m["circuit"].toString().toStdString() + (current ? "_A" : "_V");
        const QJsonArray values = o["values"].toArray();
        const QJsonArray times = o["timestamps"].toArray();
        for (int i = 0; i < values.size(); ++i) {
            // Only numbers are kept, so the nulls of staleness marks add no point.
            if (values[i].isDouble()) series[column][static_cast<int64_t>(times[i].toDouble())] = values[i].toDouble();
        }
    }
    // Two circuits, each with a current and a voltage series.
    ASSERT_EQ(series.size(), 4U) << exported;
    for (const auto& [column, points] : series) {
        // Every cycle stays the last one for longer than a scrape interval;
        // the last may end with the program before a scrape saw it, and one
        // scrape that a loaded machine delays may miss one more.
        EXPECT_GE(points.size() + 2, rows.size()) << column;
        for (const auto& [utcMs, value] : points) {
            const auto row = rows.find(record::utcText(utcMs));
            ASSERT_NE(row, rows.end()) << column << " at " << record::utcText(utcMs) << " is no row's time";
            // The stored double came from a Single's text, so narrowing it back to float must
            // equal the recording's field read as a float.
            EXPECT_EQ(static_cast<float>(value), std::stof(row->second.at(column))) << column << " at " << row->first;
        }
    }
}

TEST(LiveProgram, RudeClientsGetOneAnswerEachWhileTheRunKeepsItsPace) {
    ProgramRun run;
    const int port = freePort();
    // All six circuits at gain 10 keep the run busy while the server is held full.
    run.start({"--headless", "--simulate", "--circuits", "1,2,3,4,5,6", "--gain", "10", "--record", run.file("run.csv"),
               "--duration", "7", "--http", address(port)});
    ASSERT_TRUE(listening(port, seconds(20))) << run.err();
    // Fifteen event readers that never read past the start of their stream,
    // and one client that never finishes its head, take every place.
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 15; ++i) {
        holders.push_back(std::make_unique<RawClient>(port, 2048));
        holders.back()->send("GET /events HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(holders.back()->readUntil("retry: 2000\n\n", seconds(5))) << i;
    }
    RawClient halfHead(port);
    halfHead.send("GET / HTTP/1.1\r\nHost: x\r\n");
    // The pause lets the server take halfHead as its sixteenth client before the seventeenth
    // arrives.
    std::this_thread::sleep_for(milliseconds(50));
    RawClient seventeenth(port);
    seventeenth.send("GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(statusOf(seventeenth.readUntilClosed(seconds(5))), 503);
    // The half head grows past 8 KiB: answered and closed, its place free.
    halfHead.send("X-Filler: " + std::string(9000, 'a') + "\r\n");
    EXPECT_EQ(statusOf(halfHead.readUntilClosed(seconds(5))), 431);
    // Gives the server time to free halfHead's place, so the POST is answered 405 and not 503.
    std::this_thread::sleep_for(milliseconds(50));
    RawClient post(port);
    post.send("POST /api/v1/status HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(statusOf(post.readUntilClosed(seconds(5))), 405);

    ASSERT_EQ(run.wait(seconds(30)), 0) << run.err();
    const std::vector<int64_t> times = rowTimes(rowsOf(run.file("run.csv")));
    ASSERT_GE(times.size(), 4U);
    std::vector<int64_t> gaps;
    // The gaps between consecutive rows' times, in milliseconds.
    for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    std::vector<int64_t> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this takes the upper of the two middle gaps.
    const int64_t median = sorted[sorted.size() / 2];
    // No gap may reach 1.5 times the median. With a median of 1000 ms the bound is 1000 * 3 / 2 =
    // 1500, so a gap of 1500 ms or more fails.
    for (const int64_t gap : gaps) EXPECT_LT(gap, median * 3 / 2) << "a cycle was held up; median gap " << median;
}

TEST(LiveProgram, ABadAddressOrAPortInUseIsOneLineAndStatusTwo) {
    // This test listens on a port of its own for its length.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    // Binding port 0 lets the system pick a port, and getsockname reads it back. The listening
    // socket keeps the port taken until it is closed at the end.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const int taken = ntohs(bound.sin_port);
    // Three addresses the program cannot listen on: a host name with port 80, port 0, and the port
    // held above.
    for (const std::string& given : {std::string("example.org:80"), std::string("127.0.0.1:0"), address(taken)}) {
        ProgramRun run;
        run.start({"--headless", "--simulate", "--circuits", "1", "--record", run.file("run.csv"), "--http", given});
        EXPECT_EQ(run.wait(seconds(30)), 2) << given;
        const std::string err = run.err();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << given << ": " << err;
        // Each must end with status 2 and exactly one line on standard error naming the host part.
        // For the first two, "--http: " must begin two characters after the first colon, as in "x:
        // --http: ...".
        EXPECT_NE(err.find(given.substr(0, given.find(':'))), std::string::npos) << err;
        // An address that does not read is blamed on the option that gave it.
        if (given != address(taken)) EXPECT_EQ(err.find("--http: "), err.find(':') + 2) << err;
    }
    ::close(holder);
}

TEST(LiveProgram, TheWindowProgramServesThePageOfItsBoardToo) {
    ProgramRun run;
    const int port = freePort();
    // Without --headless the window program runs on the offscreen platform and still serves.
    run.start({"--simulate", "--http", address(port), "-platform", "offscreen"});
    ASSERT_TRUE(listening(port, seconds(20))) << run.err();
    std::string status;
    // Polls up to 100 times 50 ms until the status names the simulated board.
    for (int i = 0; i < 100 && status.find("\"boardId\":\"QZA") == std::string::npos; ++i) {
        std::this_thread::sleep_for(milliseconds(50));
        status = get(port, "/api/v1/status");
    }
    EXPECT_NE(status.find("\"state\":\"choosing\""), std::string::npos) << status;
    EXPECT_NE(get(port, "/").find("<script src=\"/page.js\""), std::string::npos);
    EXPECT_NE(get(port, "/page.js").find("new EventSource(\"/events\")"), std::string::npos);
    // No circuits are chosen yet, so the state is choosing and the cycle endpoint gives a null
    // time.
    EXPECT_NE(get(port, "/api/v1/cycle").find("\"utcMs\":null"), std::string::npos);
}

// Unpacks a colour with red in the low byte and blue in the high, so 0x00FFFF gives "rgb(255, 255,
// 0)".
std::string cssColour(uint32_t bgr) {
    return "rgb(" + std::to_string(bgr & 0xFFU) + ", " + std::to_string((bgr >> 8) & 0xFFU) + ", " +
           std::to_string((bgr >> 16) & 0xFFU) + ")";
}

// What the page showed for each circuit is what the window's readouts show
// for the values the recording has at the same time.
void expectReadoutsOfTheRow(const QJsonObject& shown, const Rows& rows) {
    const std::string time = shown["cycle"].toString().toStdString();
    const auto row = rows.find(time);
    ASSERT_NE(row, rows.end()) << "the page showed a cycle at " << time << " which has no row";
    std::set<int> circuits;
    for (const QJsonValue value : shown["circuits"].toArray()) {
        const QJsonObject c = value.toObject();
        const int n = c["circuit"].toInt();
        circuits.insert(n);
        // Circuits are numbered from 1 and the table from 0.
        const measure::Circuit& table = measure::kCircuits[n - 1];
        const float current = std::stof(row->second.at("I" + std::to_string(n) + "_A"));
        const float voltage = std::stof(row->second.at("V" + std::to_string(n) + "_V"));
        // The texts and colours must match what the window's own formatting and limits give for
        // the recorded values, read back as floats.
        EXPECT_EQ(c["current"].toString().toStdString(),
                  measure::numberText(current, table.currentPattern, measure::Unit::Amperes));
        EXPECT_EQ(c["voltage"].toString().toStdString(),
                  measure::numberText(voltage, table.voltagePattern, measure::Unit::Volts));
        EXPECT_EQ(c["currentColour"].toString().toStdString(),
                  cssColour(measure::chooseColour(current, table.currentLimits)));
        EXPECT_EQ(c["voltageColour"].toString().toStdString(),
                  cssColour(measure::chooseColour(voltage, table.voltageLimits)));
    }
    // Exactly the circuits given to --circuits, 1, 3 and 6, must appear.
    EXPECT_EQ(circuits, (std::set<int>{1, 3, 6})) << time;
}

// Which band colours the page showed, over all its readouts.
std::set<std::string> coloursShown(const QJsonArray& shown) {
    std::set<std::string> colours;
    for (const QJsonValue state : shown) {
        for (const QJsonValue c : state.toObject()["circuits"].toArray()) {
            // Both current and voltage colours count, and the set removes repeats.
            colours.insert(c.toObject()["currentColour"].toString().toStdString());
            colours.insert(c.toObject()["voltageColour"].toString().toStdString());
        }
    }
    return colours;
}

// The simulated board's values moved into every band: circuit 1's current
// beyond a Single (OVER, red), circuit 3's voltage yellow, circuit 6's red.
std::string calibrationInEveryBand(const ProgramRun& run) {
    core::PanelState panel;
    core::LoadDefaultCal(panel);
    record::Calibration calibration = record::Calibration::fromPanel(panel);
    // Indexes 0, 2 and 5 are circuits 1, 3 and 6.
    calibration.currentFactor[0] = 3e38f;
    calibration.voltageOffset[2] = 33.0f;
    calibration.voltageOffset[5] = 10.0f;
    std::ofstream(run.file("bands.json")) << record::calibrationJson(calibration);
    return run.file("bands.json");
}

TEST(LivePage, ShowsTheRecordedReadoutsUpdatesAndComesBackAfterARestart) {
    ProgramRun run;
    const int port = freePort();
    const std::string calibration = calibrationInEveryBand(run);
    // One run of the browser across two of the program: some 10 s.
    const ToolRun page =
        runTool({debianPython(), kScripts + "/page_in_browser.py", std::to_string(port), CS_WEB_SCREENSHOT, CS_PROGRAM,
                 "--headless", "--simulate", "--circuits", "1,3,6", "--gain", "10", "--calibration", calibration,
                 "--record", run.file("run{n}.csv"), "--duration", "60", "--http", address(port)},
                120);
    ASSERT_EQ(page.status, 0) << page.output;
    // The script's result is its last line starting with '{'. Without such a line the whole output
    // is parsed, and the size check below fails.
    const std::size_t start = page.output.rfind("\n{");
    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(page.output.substr(start == std::string::npos ? 0 : start)))
            .object();
    const QJsonArray shown = result["shown"].toArray();
    // Two states come from the first run and one from after the restart.
    ASSERT_EQ(shown.size(), 3) << page.output;
    EXPECT_TRUE(result["lost"].toBool());
    const Rows first = rowsOf(run.file("run1.csv"));
    expectReadoutsOfTheRow(shown[0].toObject(), first);
    expectReadoutsOfTheRow(shown[1].toObject(), first);
    // The second state must show a later cycle, compared as time texts.
    EXPECT_GT(shown[1].toObject()["cycle"].toString(), shown[0].toObject()["cycle"].toString());
    // By the second state, circuit 3, the second one listed, has a sparkline.
    EXPECT_NE(shown[1].toObject()["circuits"].toArray()[1].toObject()["sparkline"].toString(), "");
    expectReadoutsOfTheRow(shown[2].toObject(), rowsOf(run.file("run2.csv")));
    // The calibration puts readouts in all three bands, so exactly these three colours appear.
    EXPECT_EQ(coloursShown(shown), (std::set<std::string>{cssColour(measure::kGreen), cssColour(measure::kYellow),
                                                          cssColour(measure::kRed)}));
    EXPECT_EQ(shown[0].toObject()["circuits"].toArray()[0].toObject()["current"].toString(), " OVER  A");
}

}  // namespace
