// One program's run as the station wires it, on the simulated board in
// process: which stopped recording ends a run, and the steps of its start.
#include "station/station.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instant_board.h"
#include "process_until.h"

namespace {

class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.linkText = "simulated";
        options.historyDepth = station::kLoggerHistoryDepth;
    }
    void TearDown() override {
        if (runStation) runStation->acquisition().requestPause();
        sim.link.JoinWorker();
        runStation.reset();
    }
    // The station of `options`, started as the logger starts it.
    void startRun() {
        runStation = std::make_unique<station::Station>(sim.acquisition, options);
        QObject::connect(runStation.get(), &station::Station::recordingFromStartFailed,
                         [this](const station::Result& result) { ended = result; });
        for (const station::Result& step :
             {runStation->identify(), runStation->recordFromStart(), runStation->startCircuits()}) {
            ASSERT_TRUE(step.ok()) << step.problem;
        }
    }
    bool waitForCycles(std::size_t n) {
        const uint64_t target = runStation->session().statistics().cycles() + n;
        return processUntil([&] { return runStation->session().statistics().cycles() >= target; });
    }

    InstantBoard sim;
    station::Options options;
    std::unique_ptr<station::Station> runStation;
    std::optional<station::Result> ended;
};

// A full disk under the recording of --record ends the run with status 5;
// under one started later (by a remote client, an alarm) it ends that
// recording alone, and every watcher of the session hears of it.
TEST_F(StationTest, OnlyTheRecordingOfTheCommandLineEndsTheRunWhenAWriteFails) {
    options.recordPath = "/dev/full";
    options.overwrite = true;
    options.circuits = 0b1;
    startRun();
    std::vector<record::RecordingStop> heard;
    runStation->session().watchStops(&heard, [&heard](const record::RecordingStop& stop) { heard.push_back(stop); });
    ASSERT_TRUE(processUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->failure, station::Failure::CannotRecord);
    EXPECT_EQ(ended->problem, "Recording to /dev/full stopped: No space left on device. It holds 0 whole rows.");
    EXPECT_EQ(station::exitStatus(ended->failure, station::Program::Logger), 5);
    ASSERT_EQ(heard.size(), 1u);

    ended.reset();
    std::string error;
    ASSERT_TRUE(runStation->session().startRecording("/dev/full", runStation->recordingInfo(),
                                                     record::ExistingFile::Replace, error))
        << error;
    ASSERT_TRUE(processUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[1].cause, record::RecordingStop::Cause::WriteFailed);
    EXPECT_FALSE(runStation->session().recording());
    EXPECT_FALSE(ended) << ended->problem;
    EXPECT_TRUE(waitForCycles(2)) << "the run goes on";
    runStation->session().unwatchStops(&heard);
}

// The steps of a start give their failure with its line; nothing to do is
// no failure.
TEST_F(StationTest, TheStepsOfAStartSayWhatFailed) {
    QTemporaryDir dir;
    const std::string taken = dir.filePath("taken.csv").toStdString();
    std::ofstream(taken) << "an earlier recording\n";
    options.recordPath = taken;
    runStation = std::make_unique<station::Station>(sim.acquisition, options);
    EXPECT_TRUE(runStation->startCircuits().ok()) << "no circuits: a client chooses them";
    const station::Result refused = runStation->recordFromStart();
    EXPECT_EQ(refused.failure, station::Failure::CannotRecord);
    EXPECT_EQ(refused.problem, "Cannot record to " + taken + ": the file already exists.");
    EXPECT_EQ(station::exitStatus(refused.failure, station::Program::Window), 5);
}

}  // namespace
