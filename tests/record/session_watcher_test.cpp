// What watches the session's cycles (the alarms) sees each cycle in history
// and statistics, and the "#" lines it writes go out with that cycle's row:
// right after it, before the next, in the file exactly when the row is.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "cycles.h"
#include "record/csv_reader.h"
#include "record/session.h"
#include "temp_folder.h"

namespace {

using recordtest::makeCycle;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The lines after the header block: rows shortened to their time, notes whole.
std::vector<std::string> bodyOf(const std::string& path) {
    std::vector<std::string> body;
    bool inBody = false;
    for (const std::string& line : linesOf(recordtest::readText(path))) {
        if (line.rfind("time_utc", 0) == 0) {
            inBody = true;
        } else if (inBody) {
            body.push_back(line[0] == '#' ? line : line.substr(0, line.find(',')));
        }
    }
    return body;
}

TEST(SessionWatcher, SeesEachCycleTakenAndItsLinesFollowTheirRow) {
    recordtest::TempFolder dir;
    record::Session session(8);
    std::vector<std::size_t> historySeen;
    session.setCycleWatcher(&session, [&](const record::Cycle& c) {
        historySeen.push_back(session.history().size());
        EXPECT_EQ(session.statistics().cycles(), session.history().size());
        if (c.loads[0].current > 4) session.note("alarm high fired " + std::to_string(session.history().size()));
        if (c.loads[0].current > 8) session.runEvent(record::RunEvent::Paused, c.utc);
    });
    session.add(makeCycle(0, {{1, 5, 1}}));  // not recording: watched all the same
    const std::string path = dir.file("w.csv");
    std::string error;
    ASSERT_TRUE(session.startRecording(path, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    const double times[] = {1, 2, 3, 4};
    const float currents[] = {5, 1, 9, 1};  // the first row fires, so does the third, which also pauses
    for (int i = 0; i < 4; ++i) session.add(makeCycle(times[i], {{1, currents[i], 1}}));
    session.stopRecording();

    EXPECT_EQ(historySeen, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->rows.size(), 4U);
    EXPECT_EQ(bodyOf(path),
              (std::vector<std::string>{rec->rows[0].time, "# alarm high fired 2", rec->rows[1].time, rec->rows[2].time,
                                        "# alarm high fired 4", "# paused " + rec->rows[2].time, rec->rows[3].time}));
    EXPECT_EQ(session.rowsWritten(), 4U);
}

// The row and the lines of its cycle are one write: a file system that takes
// the row but not the line after it gets neither, and the recording says how
// many whole rows it holds. Written apart, the row would be in and only the
// line cut away.
TEST(SessionWatcher, ARowAndItsLinesAreWrittenOrCutAwayTogether) {
    recordtest::TempFolder dir;
    record::Session session(8);
    std::vector<std::string> errors;
    session.watchStops(&errors, [&](const record::RecordingStop& stop) { errors.push_back(stop.message); });
    bool noting = false;
    session.setCycleWatcher(&session, [&](const record::Cycle&) {
        if (noting) session.note("alarm high fired, a line longer than the room left in the file");
    });
    const std::string path = dir.file("full.csv");
    std::string error;
    ASSERT_TRUE(session.startRecording(path, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    session.add(makeCycle(0, {{1, 1, 1}}));
    session.add(makeCycle(1, {{1, 2, 1}}));
    const std::string before = recordtest::readText(path);
    const std::string lastRow = linesOf(before).back() + "\n";

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = before.size() + lastRow.size() + 10;  // room for one more row and a little
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    noting = true;
    session.add(makeCycle(2, {{1, 3, 1}}));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], "Recording to " + path + " stopped: File too large. It holds 2 whole rows.");
    EXPECT_EQ(recordtest::readText(path), before);
    EXPECT_FALSE(session.recording());
    EXPECT_EQ(session.history().size(), 3U);
}

// An alarm's stop action may end the recording, or its owner stop watching,
// from inside the watcher: the held row and line are written all the same.
TEST(SessionWatcher, StoppingOrUnwatchingFromInsideTheWatcherKeepsTheRowAndLine) {
    recordtest::TempFolder dir;
    record::Session session(8);
    int watched = 0;
    const int owner = 0;
    session.setCycleWatcher(&owner, [&](const record::Cycle&) {
        ++watched;
        session.note("alarm stop fired");
        session.stopRecording();
        session.removeCycleWatcher(&owner);
    });
    const std::string path = dir.file("stop.csv");
    std::string error;
    ASSERT_TRUE(session.startRecording(path, {"simulated"}, record::ExistingFile::Refuse, error)) << error;
    session.add(makeCycle(0, {{1, 1, 1}}));
    session.add(makeCycle(1, {{1, 2, 1}}));
    EXPECT_EQ(watched, 1);
    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->rows.size(), 1U);
    EXPECT_EQ(bodyOf(path), (std::vector<std::string>{rec->rows[0].time, "# alarm stop fired"}));

    // Only the owner of the watcher set removes it.
    const int other = 0;
    session.setCycleWatcher(&owner, [&](const record::Cycle&) { ++watched; });
    session.removeCycleWatcher(&other);
    session.add(makeCycle(2, {{1, 2, 1}}));
    EXPECT_EQ(watched, 2);
}

}  // namespace
