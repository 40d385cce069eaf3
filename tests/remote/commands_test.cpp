// The command table against a stand-in run: each line's replies and the
// errors it leaves in the connection's queue, by tables; files confined to
// the remote folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench_instrument.h"
#include "record/calibration_file.h"
#include "remote/commands.h"

namespace {

using remotetest::BenchInstrument;

// A new folder made by mkdtemp, which fills in the XXXXXX of the pattern in place. Construction
// throws if that fails, and destruction removes the folder and everything in it, ignoring errors.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cs-remote-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Only joins with '/'; the name is not checked, so "../x" leads out of the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One step: the line sent, the expected replies joined by '\n', and the expected error codes,
// oldest first, joined by spaces; an empty string means none.
struct Step {
    const char* line;
    const char* replies;
    const char* errors;
};

// One connection on the command table: lines in, replies and errors out.
class Remote : public ::testing::Test {
protected:
    // "0.1.0" becomes the fourth field of *IDN?, after the board id that BenchInstrument gives.
    Remote() : commands_(instrument_, openFolder(), "0.1.0") {}

    remote::FileFolder openFolder() {
        std::string error;
        return *remote::FileFolder::open(files_.path(), error);
    }

    // The replies of a line, one per line; "wait" where a MEASure waits.
    std::string send(const std::string& line) {
        // Commands before a syntax error still run, and the -102 is queued after their errors:
        // "*OPC?;ROUT:CIRC (@1;*OPC?" replies 1 once and leaves only -102. Replies are joined here
        // by '\n', not ';'.
        const remote::ParsedLine parsed = remote::parseLine(line);
        // The header path is reset for each line, not each command, so in "CIRC3:GAIN 12.5;GAIN?"
        // the GAIN? resolves under CIRC3.
        client_.path.clear();
        std::string replies;
        for (const remote::Command& command : parsed.commands) {
            const remote::Outcome outcome = commands_.execute(command, client_);
            if (outcome.error) client_.errors.push(*outcome.error);
            // A MEASure that must wait is kept so the test can answer it later through
            // commands_.measured; a later wait replaces an earlier one.
            if (outcome.wait) waiting_ = outcome.wait;
            const std::string text = outcome.reply ? *outcome.reply : outcome.wait ? "wait" : "";
            if (!text.empty()) replies += (replies.empty() ? "" : "\n") + text;
        }
        if (parsed.syntaxError) client_.errors.push(remote::Error{remote::kSyntaxError, parsed.detail});
        return replies;
    }

    // The codes in the queue, oldest first ("" when none), emptying it.
    std::string errors() {
        std::string codes;
        while (client_.errors.size() > 0) {
            codes += (codes.empty() ? "" : " ") + std::to_string(client_.errors.pop().code);
        }
        return codes;
    }

    // A cycle `seconds` after a fixed start on both clocks, with `chosen` as a bit mask where bit
    // 0 is circuit 1. Load n gets current 0.25n + seconds and voltage 1.5n, so at 2.5 s circuit 1
    // has 2.75 A and 1.5 V, and circuit 3 has 3.25 A and 4.5 V.
    record::Cycle cycle(uint8_t chosen, uint32_t run, double seconds) {
        record::Cycle c;
        const auto offset =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
        c.utc = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797162001423)) + offset;
        c.steady = std::chrono::steady_clock::time_point(std::chrono::hours(1)) + offset;
        c.run = run;
        c.stretch = 1;
        c.chosen = chosen;
        c.calibration = instrument_.calibration();
        for (int n = 1; n <= 6; ++n) {
            c.loads[static_cast<std::size_t>(n - 1)].current =
                0.25f * static_cast<float>(n) + static_cast<float>(seconds);
            c.loads[static_cast<std::size_t>(n - 1)].voltage = 1.5f * static_cast<float>(n);
        }
        return c;
    }
    // Gives the cycle to both: the instrument keeps it as the last cycle and adds it to the
    // session, and the command table learns of it.
    void complete(const record::Cycle& c) {
        instrument_.complete(c);
        commands_.cycleCompleted(c);
    }

    void runSteps(const std::vector<Step>& steps);

    TempFolder files_;  // before commands_, which opens it
    BenchInstrument instrument_;
    remote::Commands commands_;
    remote::Client client_;
    std::optional<remote::Measurement> waiting_;
};

// EXPECT rather than ASSERT, so every step runs; errors() empties the queue after each step, so
// each step's codes are its own.
void Remote::runSteps(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        EXPECT_EQ(send(s.line), s.replies) << s.line;
        EXPECT_EQ(errors(), s.errors) << s.line;
    }
}

TEST_F(Remote, AnswersAndRefusesWhileChoosing) {
    // The rows share one connection's state: the circuits set by the last accepted ROUT:CIRC
    // survive the refused ones after it, and the 12.5 gain is read back after 11, 1e400 and ON are
    // refused.
    const std::vector<Step> steps = {
        {"*IDN?", "currentsense,EVK21,QZA4480 EVK21B,0.1.0", ""},
        {"*idn?;*OPC?;SYST:VERS?", "currentsense,EVK21,QZA4480 EVK21B,0.1.0\n1\n1999.0", ""},
        {"SYST:ERR?", "0,\"No error\"", ""},
        {"ACQuire:STATe?", "CHOOSING", ""},
        {"ROUT:CIRC (@1,6);ROUT:CIRC?", "(@1,6)", ""},
        // A range names the same circuits written either way round.
        {"ROUT:CIRC (@5:3);ROUT:CIRC?", "(@3,4,5)", ""},
        {"ROUT:CIRC (@3:5);ROUT:CIRC?", "(@3,4,5)", ""},
        {"ROUT:CIRC (@4:4);ROUT:CIRC?", "(@4)", ""},
        {"ROUT:CIRC (@6:5,2:1);ROUT:CIRC?", "(@1,2,5,6)", ""},
        {"ROUT:CIRC (@7:5)", "", "-222"},
        {":route:circuit (@2:4);:ROUTE:CIRCUIT?", "(@2,3,4)", ""},
        {"ROUT:CIRC (@0)", "", "-222"},
        {"ROUT:CIRC (@7,1)", "", "-222"},
        {"ROUT:CIRC 3", "", "-224"},
        {"ROUT:CIRC", "", "-109"},
        {"ROUT:CIRC? (@1)", "", "-108"},
        {"ROUT:CIRC?", "(@2,3,4)", ""},  // none of the refused ones changed it
        {"FOO:BAR?", "", "-113"},
        {"INIT?", "", "-113"},
        {"ACQ:STAT", "", "-113"},
        {"*IDN? 1", "", "-108"},
        {"ROUT:CIRC (@1", "", "-102"},
        {"*OPC?;ROUT:CIRC (@1;*OPC?", "1", "-102"},
        {"CIRC3:GAIN 12.5;GAIN?", "12.5", ""},
        {"CIRCuit3:GAIN 11", "", "-224"},
        {"CIRC3:GAIN 1e400", "", "-224"},
        {"CIRC3:GAIN ON", "", "-224"},
        {"CIRC1:GAIN 10", "", "-113"},
        {"CIRC3:GAIN?", "12.5", ""},
        {"FETC:CURR?", "", "-230"},
        {"FETC:CYCL?", "", "-230"},
        {"MEAS:CURR?", "", "-221"},
        {"CALC:STAT? 7", "", "-222"},
        {"CALC:STAT? 1.5", "", "-224"},
        {"CALC:STAT? 1", "", "-221"},  // nothing acquired yet
        {"REC:STAT ON", "", "-221"},   // no file named
        {"REC:STAT MAYBE", "", "-224"},
        {"REC:FILE?", "\"\"", ""},
        {"ROUT:CIRC (@);INIT", "", "-221"},
        {"ABOR;ACQ:STAT?", "CHOOSING", ""},
    };
    runSteps(steps);
}

TEST_F(Remote, DrivesARunAndReadsItsCycles) {
    // While acquiring circuits 1 and 3, a second INIT, a new choice and a gain on acquired circuit
    // 3 are each refused with -221.
    const std::vector<Step> before = {
        {"ROUT:CIRC (@1,3);INIT;ACQ:STAT?", "ACQUIRING", ""},
        {"INIT", "", "-221"},
        {"ROUT:CIRC (@2)", "", "-221"},
        {"CIRC3:GAIN 20", "", "-221"},
        {"FETC:CURR?", "", "-230"},
    };
    runSteps(before);

    // 0b000101 is circuits 1 and 3; the second cycle comes 2.5 s later, without circuit 3's
    // voltage (loads[2]).
    complete(cycle(0b000101, 1, 0.0));
    record::Cycle second = cycle(0b000101, 1, 2.5);
    second.loads[2].voltageMissing = true;
    complete(second);

    // FETCh reads the last cycle: currents 0.25+2.5=2.75 and 0.75+2.5=3.25, with an empty field
    // for circuit 3's missing voltage; a circuit not acquired gives -221, and one out of range
    // gives -222.
    const std::vector<Step> after = {
        {"FETC:CURR?", "2.75,3.25", ""},
        {"FETC:VOLT?", "1.5,", ""},  // circuit 3's voltage is missing
        {"FETC:VOLT? (@3)", "", ""},
        {"FETC:CURR? (@1);VOLT? (@1)", "2.75\n1.5", ""},
        {"FETC:CURR? (@2)", "", "-221"},
        {"FETC:CURR? (@9)", "", "-222"},
        {"FETC:CYCL?", "2026-12-13T11:40:03.923Z,2.500,2.75,1.5,3.25,", ""},
        {"MEAS:VOLT? (@1)", "wait", ""},
        {"CALC:STAT? 2", "", "-221"},
        {"ABOR;ACQ:STAT?", "PAUSED", ""},
        {"MEAS:CURR?", "", "-221"},
        {"INIT;ACQ:STAT?;ROUT:CIRC?", "ACQUIRING\n(@1,3)", ""},
        {"*RST;ACQ:STAT?", "CHOOSING", ""},
    };
    runSteps(after);

    // The MEAS:VOLT? (@1) above is still pending; a cycle on the same circuits answers it with
    // circuit 1's 1.5 V.
    ASSERT_TRUE(waiting_);
    const remote::Outcome measured = commands_.measured(*waiting_, cycle(0b000101, 1, 3));
    EXPECT_EQ(measured.reply.value_or("?"), "1.5");
    // A measurement of a circuit the cycle no longer has is refused.
    const remote::Outcome gone = commands_.measured(*waiting_, cycle(0b000100, 2, 3));
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->code, remote::kSettingsConflict);
}

TEST_F(Remote, StatisticsOfTheRunAndTheirClearing) {
    send("ROUT:CIRC (@2);INIT");
    complete(cycle(0b10, 1, 0.0));
    // Expected below: n 2 and missed 0; then current min 0.5, mean 1800.5, max 3600.5 and
    // deviation 3600/√2 ≈ 2545.5845; voltage 3, 3, 3, 0; then the mean current over the hour,
    // 1800.5 Ah, and 1800.5 × 3 V = 5401.5 Wh.
    complete(cycle(0b10, 1, 3600.0));
    // Current 0.5 A then 3600.5 A over one hour; voltage 3 V throughout.
    EXPECT_EQ(send("CALC:STAT? 2"), "2,0,0.5,1800.5,3600.5,2545.5845,3,3,3,0,1800.5,5401.5");
    EXPECT_EQ(errors(), "");
    // After clearing there are no statistics, so the query is refused with -221.
    send("CALC:STAT:CLE");
    EXPECT_EQ(send("CALC:STAT? 2"), "");
    EXPECT_EQ(errors(), "-221");
    EXPECT_EQ(send("FETC:CURR?"), "3600.5");  // the history stays
    // A cycle whose voltage reply failed counts as missed.
    record::Cycle missing = cycle(0b10, 1, 3601.0);
    missing.loads[1].voltageMissing = true;
    complete(missing);
    // The cycle without circuit 2's voltage counts as missed, not in n: n 1, missed 1.
    EXPECT_EQ(send("CALC:STAT? 2").substr(0, 4), "1,1,");
}

TEST_F(Remote, ErrorQueueHoldsSixteenAndThenReportsOverflow) {
    // Twenty errors into a queue of sixteen: fifteen -113 stay, the last slot holds the -350
    // overflow, and the rest are dropped.
    for (int i = 0; i < 20; ++i) send("NOPE");
    std::string codes = errors();
    EXPECT_EQ(codes, "-113 -113 -113 -113 -113 -113 -113 -113 -113 -113 -113 -113 -113 -113 -113 -350");
    for (int i = 0; i < 3; ++i) send("NOPE");
    send("*CLS");
    EXPECT_EQ(send("SYST:ERR:NEXT?"), "0,\"No error\"");
}

// The alarms' events as the session keeps them, each a quoted string.
TEST_F(Remote, AlarmEventsAreListedOldestFirst) {
    // An empty list gives one empty quoted string; each note is quoted, with inner quotes doubled.
    EXPECT_EQ(send("ALAR:EVEN?"), "\"\"");
    instrument_.note("alarm over 1 fired 2026-12-13T11:40:01.423Z 4.61");
    instrument_.note("alarm \"q\" cleared 2026-12-13T11:40:02.723Z 4.2");
    EXPECT_EQ(send("alarm:events?"),
              "\"alarm over 1 fired 2026-12-13T11:40:01.423Z 4.61\",\"alarm \"\"q\"\" cleared 2026-12-13T11:40:02.723Z "
              "4.2\"");
    EXPECT_EQ(errors(), "");
}

TEST_F(Remote, RecordsIntoANewFileOfTheFolderOnly) {
    send("ROUT:CIRC (@1);INIT");
    EXPECT_EQ(send("REC:FILE \"run.csv\";REC:FILE?"), "\"run.csv\"");
    EXPECT_EQ(send("REC:STAT ON;REC:STAT?"), "1");
    complete(cycle(0b1, 1, 0.0));
    complete(cycle(0b1, 1, 1.0));
    EXPECT_EQ(send("REC:ROWS?"), "2");
    EXPECT_EQ(send("REC:STAT ON"), "");
    EXPECT_EQ(errors(), "-221");  // already recording
    EXPECT_EQ(send("REC:STAT OFF;REC:STAT?"), "0");
    const std::string recorded = readText(files_.file("run.csv"));
    // Only circuit 1 is chosen, so there is one current column and one voltage column; the cycle
    // at 1 s gives elapsed 1.000, 1.25 A and 1.5 V.
    EXPECT_NE(recorded.find("time_utc,elapsed_s,I1_A,V1_V\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(",1.000,1.25,1.5\n"), std::string::npos) << recorded;

    // The same name again: the file that is there stays as it is.
    EXPECT_EQ(send("REC:STAT 1"), "");
    EXPECT_EQ(errors(), "-224");
    EXPECT_EQ(readText(files_.file("run.csv")), recorded);
}

// A recording a client starts takes the program's rotation and disk guard,
// its later files made in the folder as its first.
TEST_F(Remote, ARemoteRecordingRotatesAndIsGuardedAsAnyOther) {
    // Rotation by size with 1000; the disk guard's probe records the path it is asked about and
    // reports `free`.
    instrument_.session().setRotation({record::Rotation::Kind::Size, 0, 1000});
    uint64_t free = 300'000'000;
    std::string probed;
    std::string stopped;
    instrument_.session().watchStops(&stopped, [&](const record::RecordingStop& stop) { stopped = stop.message; });
    instrument_.session().setDiskGuard(200'000'000, [&](const std::string& path) -> std::optional<uint64_t> {
        probed = path;
        return free;
    });
    // No INIT: the bench instrument passes cycles on whatever its state, so the recording gets
    // rows anyway.
    send("ROUT:CIRC (@1,2);REC:FILE \"run.csv\";REC:STAT ON");
    EXPECT_EQ(errors(), "");
    for (int i = 0; i < 20; ++i) complete(cycle(0b11, 1, i));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(files_.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Rotation made at least two files, all named "run-…", even the first; the guard probed a path
    // in the same folder.
    EXPECT_GE(names.size(), 2U);
    for (const std::string& name : names) EXPECT_EQ(name.rfind("run-", 0), 0U) << name;
    EXPECT_EQ(probed.rfind(files_.path() + "/run-", 0), 0U) << probed;
    EXPECT_EQ(send("REC:ROWS?"), "20");

    // Free space is now below the guard, so the next cycle stops the recording with a message
    // about the space kept free.
    free = 100'000'000;
    complete(cycle(0b11, 1, 20));
    EXPECT_EQ(send("REC:STAT?"), "0");
    EXPECT_NE(stopped.find("kept free"), std::string::npos) << stopped;
    // Unwatched here because the session outlives this body and its callback writes into
    // `stopped`.
    instrument_.session().unwatchStops(&stopped);
}

// A recording that got no row leaves no empty file to block its name.
TEST_F(Remote, ARecordingWithoutARowLeavesNoFile) {
    // Starting and stopping with no cycle in between leaves no file, so the same name can start
    // again without -224.
    send("REC:FILE \"empty.csv\";REC:STAT ON;REC:STAT OFF");
    EXPECT_EQ(errors(), "");
    EXPECT_FALSE(std::filesystem::exists(files_.file("empty.csv")));
    send("REC:STAT ON");
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(send("REC:STAT?"), "1");
}

TEST_F(Remote, RefusesNamesThatLeadOutOfTheFolder) {
    TempFolder outside;
    std::ofstream(outside.file("cal.json")) << record::calibrationJson(instrument_.calibration());
    // Links leading out to a directory, to a file, and to a name not yet made outside; then a FIFO
    // and a real subfolder.
    ASSERT_EQ(symlink(outside.path().c_str(), files_.file("out").c_str()), 0);
    ASSERT_EQ(symlink(outside.file("cal.json").c_str(), files_.file("link.json").c_str()), 0);
    ASSERT_EQ(symlink(outside.file("new.csv").c_str(), files_.file("dangling.csv").c_str()), 0);
    ASSERT_EQ(mkfifo(files_.file("fifo.json").c_str(), 0600), 0);
    std::filesystem::create_directory(files_.file("sub"));
    // A sibling whose name begins with the folder's is outside all the same,
    // reached by a link or by "..".
    struct Sibling {
        std::string path;
        ~Sibling() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } const folder{files_.path() + "-old"};
    const std::string& sibling = folder.path;
    const std::string siblingLeaf = std::filesystem::path(sibling).filename().string();
    ASSERT_TRUE(std::filesystem::create_directory(sibling));
    std::ofstream(sibling + "/cal.json") << record::calibrationJson(instrument_.calibration());
    ASSERT_EQ(symlink(sibling.c_str(), files_.file("old").c_str()), 0);
    // The relative link "../" plus the sibling's name reaches it from inside with no absolute
    // path.
    ASSERT_EQ(symlink(("../" + siblingLeaf).c_str(), files_.file("oldrel").c_str()), 0);

    // All refused: absolute names, ".." directly or through sub, an empty or unquoted name, loads
    // through links, of a FIFO or of a missing file, saves through links or onto a directory, and
    // each way to the sibling.
    const std::string refused[] = {
        "REC:FILE \"/tmp/x.csv\"",
        "REC:FILE \"../x.csv\"",
        "REC:FILE \"sub/../../x.csv\"",
        "REC:FILE \"\"",
        "REC:FILE run",
        "CAL:LOAD \"out/cal.json\"",
        "CAL:LOAD \"link.json\"",
        "CAL:LOAD \"fifo.json\"",
        "CAL:LOAD \"missing.json\"",
        "CAL:SAVE \"out/new.json\"",
        "CAL:SAVE \"dangling.csv\"",
        "CAL:SAVE \"sub\"",
        "CAL:LOAD \"" + std::string(outside.file("cal.json")) + "\"",
        "CAL:LOAD \"old/cal.json\"",
        "CAL:LOAD \"oldrel/cal.json\"",
        "CAL:LOAD \"sub/../../" + siblingLeaf + "/cal.json\"",
        "CAL:SAVE \"old/new.json\"",
        "CAL:SAVE \"oldrel/new.json\"",
        "CAL:LOAD \"" + sibling + "/cal.json\"",
    };
    for (const std::string& line : refused) {
        EXPECT_EQ(send(line), "") << line;
        EXPECT_EQ(errors(), "-224") << line;
    }
    // Whichever command refuses, each line must leave exactly one -224 and create nothing.
    send("ROUT:CIRC (@1);REC:FILE \"out/new.csv\";REC:STAT ON");
    EXPECT_EQ(errors(), "-224");
    send("REC:FILE \"dangling.csv\";REC:STAT ON");
    EXPECT_EQ(errors(), "-224");
    send("REC:FILE \"oldrel/new.csv\";REC:STAT ON");
    EXPECT_EQ(errors(), "-224");
    EXPECT_FALSE(std::filesystem::exists(sibling + "/new.csv"));
    EXPECT_FALSE(std::filesystem::exists(sibling + "/new.json"));
    EXPECT_FALSE(std::filesystem::exists(outside.file("new.csv")));
    EXPECT_FALSE(std::filesystem::exists(outside.file("new.json")));
}

TEST_F(Remote, SavesAndLoadsCalibrations) {
    record::Calibration changed = instrument_.calibration();
    changed.voltageOffset[5] = 0.5f;
    changed.gain = 40;
    instrument_.setCalibration(changed);
    send("CAL:SAVE \"sub.json\"");
    EXPECT_EQ(errors(), "");
    send("CAL:SAVE \"sub.json\"");
    EXPECT_EQ(errors(), "-224");  // never replaced

    // After a reset to a default calibration, loading sub.json brings back all of the changed one,
    // including gain 40.
    instrument_.setCalibration(record::Calibration{});
    send("CAL:LOAD \"sub.json\"");
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(instrument_.calibration(), changed);
    EXPECT_EQ(send("CIRC3:GAIN?"), "40");

    // A JSON file of another format is refused with -224, and the calibration stays unchanged.
    std::ofstream(files_.file("bad.json")) << "{\"format\": \"something else\"}";
    send("CAL:LOAD \"bad.json\"");
    EXPECT_EQ(errors(), "-224");
    EXPECT_EQ(instrument_.calibration(), changed);
}

}  // namespace
