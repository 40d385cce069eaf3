// The headless logger as a user runs it: the program in its own process with
// no display, against the board simulator on a pseudo-terminal.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "core/panel_state.h"
#include "link/sim/board_model.h"
#include "measure/circuits.h"
#include "program_run.h"
#include "record/calibration.h"
#include "record/calibration_file.h"
#include "record/csv_reader.h"
#include "simulator_process.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A moment of the model's slowly drifting loads, held still, and no noise:
// every scan reads the same codes.
const std::vector<std::string> kStillBoard = {"--freeze-time", "100", "--noise", "0"};
// Must match the --freeze-time value in kStillBoard, because the expected values come from
// BoardModel::loadsAt at this moment; changing one alone makes every value comparison miss.
constexpr double kStillSeconds = 100;

// If the text does not parse, a non-fatal failure carries the parser's error and the text, and an
// empty Recording comes back, so the caller's own checks on rows and columns fail instead of
// crashing.
record::Recording readBack(const std::string& text) {
    std::string error;
    std::optional<record::Recording> recording = record::readRecording(text, error);
    if (!recording) ADD_FAILURE() << "not a whole recording: " << error << "\n" << text;
    return recording.value_or(record::Recording{});
}

// One unit of the last digit the circuit's readout shows.
double resolution(measure::Pattern pattern) { return pattern == measure::Pattern::TwoDecimals ? 0.01 : 0.001; }

// Waits until the recording at `path` holds `rows` whole rows.
bool waitForRows(const std::string& path, std::size_t rows, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Rereads and reparses the whole file every 50 ms; a file that is missing or only partly
    // written does not parse and counts as not ready yet.
    while (std::chrono::steady_clock::now() < deadline) {
        std::string error;
        const auto recording = record::readRecording(readFile(path), error);
        if (recording && recording->rows.size() >= rows) return true;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
}

// `circuits` is a bit mask with bit n-1 for circuit n, so 0b100101 means circuits 1, 3 and 6. Each
// chosen circuit needs its own "circuit n" line and every other circuit must have none, and no
// "currentsense:" complaint line may appear.
void expectSummaryOf(const std::string& err, uint8_t circuits, std::size_t rows) {
    EXPECT_EQ(err.find("currentsense:"), std::string::npos) << err;
    // The count agrees in number: 1 gives "1 row recorded", 3 gives "3 rows recorded".
    EXPECT_NE(err.find(std::to_string(rows) + (rows == 1 ? " row recorded" : " rows recorded")), std::string::npos)
        << err;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        const bool chosen = ((circuits >> (n - 1)) & 1U) != 0;
        EXPECT_EQ(err.find("circuit " + std::to_string(n) + "\n") != std::string::npos, chosen) << n << "\n" << err;
    }
    // n must equal the row count with nothing missed, so this check fits only runs where every
    // reply came back.
    EXPECT_NE(err.find("current A: n " + std::to_string(rows) + "  missed 0  min "), std::string::npos) << err;
}

TEST(HeadlessLogger, RecordsTheChosenCircuitsAsTheBoardModelHasThem) {
    std::vector<std::string> boardOptions = kStillBoard;
    // The simulated jumper gain equals the --gain given below and differs from the 40 in the
    // calibration file, so a run that used the file's gain would not match this board.
    boardOptions.insert(boardOptions.end(), {"--jumper-gain", "25"});
    SimulatorProcess board(boardOptions);
    ProgramRun run;
    // The file's Gain is overruled by --gain; its offset for circuit 6 counts.
    core::PanelState defaults;
    core::LoadDefaultCal(defaults);
    record::Calibration calibration = record::Calibration::fromPanel(defaults);
    calibration.gain = 40;
    // Index 5 is circuit 6, counted from zero; the expected V6 below adds this 0.5 to the model's
    // voltage.
    calibration.voltageOffset[5] = 0.5f;
    std::string error;
    ASSERT_TRUE(record::saveCalibration(run.file("cal.json"), calibration, error)) << error;

    // The circuits are given out of order as 6,1,3, yet the columns checked below come out
    // ascending.
    run.start({"--headless", "--port", board.path(), "--circuits", "6,1,3", "--gain", "25", "--calibration",
               run.file("cal.json"), "--duration", "3", "--record", run.file("rec.csv")});
    ASSERT_EQ(run.wait(), 0) << run.err();
    EXPECT_GE(run.seconds(), 3.0);

    const record::Recording recording = readBack(readFile(run.file("rec.csv")));
    EXPECT_EQ(recording.headerValue("link"), "serial " + board.path());
    EXPECT_EQ(recording.headerValue("Gain"), "25");
    EXPECT_EQ(recording.columns,
              (std::vector<std::string>{"time_utc", "elapsed_s", "I1_A", "V1_V", "I3_A", "V3_V", "I6_A", "V6_V"}));
    ASSERT_FALSE(recording.rows.empty());
    const auto loads = boardlink::sim::BoardModel::loadsAt(kStillSeconds);
    // Pairs of circuit number and expected value in column order, current then voltage for each
    // circuit, so even indexes are currents and odd ones are voltages.
    const std::pair<int, double> expected[] = {
        {1, loads[0].current}, {1, loads[0].voltage}, {3, loads[2].current},
        {3, loads[2].voltage}, {6, loads[5].current}, {6, loads[5].voltage + 0.5},
    };
    for (const record::Recording::Row& row : recording.rows) {
        EXPECT_LE(row.elapsedSeconds, 3.0);
        ASSERT_EQ(row.values.size(), std::size(expected));
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const measure::Circuit& circuit = measure::kCircuits[expected[i].first - 1];
            // One unit of the last shown digit: a TwoDecimals readout allows 0.01 either way, any
            // other readout 0.001.
            const double tolerance = resolution(i % 2 == 0 ? circuit.currentPattern : circuit.voltagePattern);
            // With a frozen, noiseless board that answers every request, no field may be empty.
            ASSERT_TRUE(row.values[i]) << recording.columns[i + 2];
            EXPECT_NEAR(*row.values[i], expected[i].second, tolerance) << recording.columns[i + 2];
        }
    }
    expectSummaryOf(run.err(), 0b100101, recording.rows.size());
}

TEST(HeadlessLogger, AStopSignalEndsWithAWholeFileAndTheSummary) {
    SimulatorProcess board(kStillBoard);
    // One simulator serves both runs, and each run is stopped by a different signal.
    for (const int signal : {SIGTERM, SIGINT}) {
        ProgramRun run;
        run.start({"--headless", "--port", board.path(), "--circuits", "2,4", "--record", run.file("rec.csv")});
        // Signalling only after two rows are in the file means the stop ends a run that already
        // has data, not one still starting.
        ASSERT_TRUE(waitForRows(run.file("rec.csv"), 2, seconds(15))) << run.err();
        run.signal(signal);
        // On the 5 s limit, wait kills the program and returns -1, so a run that hangs on the
        // signal fails here.
        EXPECT_EQ(run.wait(seconds(5)), 0) << signal << ": " << run.err();
        const record::Recording recording = readBack(readFile(run.file("rec.csv")));
        EXPECT_GE(recording.rows.size(), 2u);
        EXPECT_EQ(recording.columns,
                  (std::vector<std::string>{"time_utc", "elapsed_s", "I2_A", "V2_V", "I4_A", "V4_V"}));
        // 0b001010 stands for circuits 2 and 4.
        expectSummaryOf(run.err(), 0b001010, recording.rows.size());
    }
}

// What the package's CI runs.
TEST(HeadlessLogger, WritesTheSimulatedBoardToStandardOutput) {
    ProgramRun run;
    // "--record -" sends the recording to standard output, which is read back through run.out().
    run.start({"--headless", "--simulate", "--circuits", "1", "--duration", "3", "--record", "-"});
    ASSERT_EQ(run.wait(), 0) << run.err();
    const record::Recording recording = readBack(run.out());
    EXPECT_EQ(recording.headerValue("link"), "simulated");
    EXPECT_EQ(recording.columns, (std::vector<std::string>{"time_utc", "elapsed_s", "I1_A", "V1_V"}));
    EXPECT_FALSE(recording.rows.empty());
    expectSummaryOf(run.err(), 0b000001, recording.rows.size());
}

TEST(HeadlessLogger, EachFailureEndsWithItsStatusAndOneLine) {
    // The --id is empty, and the "no board" case below expects no reply to the identification from
    // this simulator.
    SimulatorProcess silent({"--id", ""});
    // 20 readings: one whole scan of 13 steps, then the 6 failed replies that
    // end the run come before a second scan is whole.
    std::vector<std::string> hangingUpOptions = kStillBoard;
    hangingUpOptions.insert(hangingUpOptions.end(), {"--hang-up-after", "20"});
    SimulatorProcess hangingUp(hangingUpOptions);

    // Exit status and the single stderr line for each case: 2 for a usage error, 3 when no board
    // answers, 4 when the board stops answering, and 5 when the record target cannot be created or
    // written.
    struct Case {
        const char* what;
        std::vector<std::string> args;  // "FILE": the run's record file
        int status;
        std::string line;  // "FILE" as above
        // The number of rows the record file must parse to afterwards; 0 with an empty fileBefore
        // means no file may exist.
        std::size_t rowsKept;
        ProgramRun::Output output;
        std::string fileBefore;  // written before the run when not empty
    };
    // /dev/full already exists, so that case needs --overwrite to reach the write that fails.
    const Case cases[] = {
        {"no gain for circuit 3",
         {"--headless", "--port", silent.path(), "--circuits", "3", "--record", "FILE"},
         2,
         "circuit 3 needs --gain G, the gain its jumpers are set to (10, 12.5, 20, 25, 40 or 50)",
         0,
         ProgramRun::Output::File,
         ""},
        {"no board",
         {"--headless", "--port", silent.path(), "--circuits", "1", "--record", "FILE"},
         3,
         "no board answered on " + silent.path() + " (no reply to the identification)",
         0,
         ProgramRun::Output::File,
         ""},
        {"board gone",
         {"--headless", "--port", hangingUp.path(), "--circuits", "1,5", "--record", "FILE"},
         4,
         "the board on " + hangingUp.path() + " stopped answering (6 failed replies)",
         1,
         ProgramRun::Output::File,
         ""},
        {"file exists",
         {"--headless", "--simulate", "--circuits", "1", "--record", "FILE"},
         5,
         "Cannot record to FILE: the file already exists.",
         0,
         ProgramRun::Output::File,
         "an earlier recording\n"},
        {"disk full",
         {"--headless", "--simulate", "--circuits", "1", "--record", "/dev/full", "--overwrite"},
         5,
         "Recording to /dev/full stopped: No space left on device. It holds 0 whole rows.",
         0,
         ProgramRun::Output::File,
         ""},
        {"reader gone",
         {"--headless", "--simulate", "--circuits", "1", "--record", "-"},
         5,
         "Recording to standard output stopped: Broken pipe. It holds 0 whole rows.",
         0,
         ProgramRun::Output::ClosedPipe,
         ""},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        const std::string file = run.file("rec.csv");
        auto withFile = [&file](std::string text) {
            // Replaces each "FILE" with this run's record path, in the arguments and in the
            // expected line alike.
            for (std::size_t at; (at = text.find("FILE")) != std::string::npos;) text.replace(at, 4, file);
            return text;
        };
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(withFile(a));
        // Creating the file first makes it exist with no --overwrite given, so the run must refuse
        // it and leave the content as it was.
        if (!c.fileBefore.empty()) std::ofstream(file) << c.fileBefore;

        run.start(args, c.output);
        EXPECT_EQ(run.wait(), c.status) << c.what;
        // Exactly one line, prefixed with the program name, and no summary after the failure.
        EXPECT_EQ(run.err(), "currentsense: " + withFile(c.line) + "\n") << c.what;
        if (!c.fileBefore.empty()) {
            EXPECT_EQ(readFile(file), c.fileBefore) << c.what;
        } else if (c.rowsKept > 0) {
            EXPECT_EQ(readBack(readFile(file)).rows.size(), c.rowsKept) << c.what;
        } else {
            EXPECT_FALSE(std::ifstream(file).good()) << c.what << ": no file unless the board answers";
        }
    }
}

// A run too short for one whole scan writes no row: the file it created goes
// again, so the same command can be run once more without --overwrite.
TEST(HeadlessLogger, ARunWithoutRowsLeavesNoFile) {
    ProgramRun run;
    const std::string file = run.file("short.csv");
    // The same path twice: since neither attempt passes --overwrite, the second would fail with
    // status 5 if the first had left its file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        run.start({"--headless", "--simulate", "--circuits", "1", "--duration", "1", "--record", file});
        EXPECT_EQ(run.wait(), 0) << run.err();
        // rfind from position 0 matches only at the start, so stderr must begin with the summary.
        EXPECT_EQ(run.err().rfind("0 rows recorded to " + file, 0), 0u) << run.err();
        EXPECT_FALSE(std::ifstream(file).good()) << "attempt " << attempt;
    }
}

TEST(HeadlessLogger, ABadCalibrationFileIsAUsageError) {
    ProgramRun run;
    const std::string path = run.file("cal.json");
    // The file is JSON but not a calibration, so loading it fails.
    std::ofstream(path) << "{\"format\": \"something else\"}\n";
    run.start({"--headless", "--simulate", "--circuits", "1", "--record", "-", "--calibration", path});
    EXPECT_EQ(run.wait(), 2);
    // The expected line is whatever loadCalibration reports for the same file, so the wording is
    // defined in one place.
    EXPECT_EQ(run.err(), "currentsense: " + record::loadCalibration(path).error + "\n");
    // The usage error ends the run before anything is written to standard output.
    EXPECT_EQ(run.out(), "");
}

}  // namespace

// A board that now and then does not answer: the values computed from a
// failed reply are empty fields, never a stale reading taken for a good one.
TEST(HeadlessLogger, MissedRepliesAreEmptyFieldsNeverWrongValues) {
    const auto loads = boardlink::sim::BoardModel::loadsAt(kStillSeconds);
    // Two drop rates, every 13th reply and every other reply; each run must show at least one
    // empty field and still no wrong value.
    for (const char* every : {"13", "2"}) {
        SCOPED_TRACE(std::string("--drop-every ") + every);
        std::vector<std::string> boardOptions = kStillBoard;
        boardOptions.insert(boardOptions.end(), {"--drop-every", every});
        SimulatorProcess board(boardOptions);
        ProgramRun run;
        run.start({"--headless", "--port", board.path(), "--circuits", "1,2,3,4,5,6", "--gain", "10", "--duration", "5",
                   "--record", run.file("rec.csv")});
        ASSERT_EQ(run.wait(), 0) << run.err();
        const record::Recording recording = readBack(readFile(run.file("rec.csv")));
        ASSERT_GE(recording.rows.size(), 2u);
        std::size_t empty = 0;
        for (const record::Recording::Row& row : recording.rows) {
            // Six circuits, each with a current and a voltage column.
            ASSERT_EQ(row.values.size(), 12u);
            for (std::size_t i = 0; i < row.values.size(); ++i) {
                if (!row.values[i]) {
                    ++empty;
                    continue;
                }
                // All six circuits are chosen in order, so i / 2 is the circuit counted from zero:
                // i = 7 is circuit 4's voltage.
                const std::size_t circuit = i / 2;
                const measure::Circuit& c = measure::kCircuits[circuit];
                const bool current = i % 2 == 0;
                const double expected = current ? loads[circuit].current : loads[circuit].voltage;
                EXPECT_NEAR(*row.values[i], expected, resolution(current ? c.currentPattern : c.voltagePattern))
                    << recording.columns[i + 2] << " at " << row.time;
            }
        }
        EXPECT_GT(empty, 0u) << "a dropped reply shows as an empty field";
        EXPECT_NE(run.err().find("missed"), std::string::npos) << "the summary counts what was missed\n" << run.err();
    }
}
