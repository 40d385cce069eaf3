// Rotating recordings through the logger as a user runs it, including a
// kill -9 just after a boundary.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "program_run.h"
#include "record/csv_reader.h"

namespace {

std::vector<std::string> csvFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("rec-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Seconds since midnight of "2026-12-13T11:40:01.423Z" (no date change in a
// test run matters: only differences are used, within one day).
double secondsOfDay(const std::string& time) {
    return std::stod(time.substr(11, 2)) * 3600 + std::stod(time.substr(14, 2)) * 60 + std::stod(time.substr(17, 6));
}

TEST(LoggerRotation, FilesFollowEachOtherWithoutGapOrDoubleEvenAfterKill9AtABoundary) {
    ProgramRun run;
    const std::string folder = std::filesystem::path(run.file("x")).parent_path().string();
    run.start({"--headless", "--simulate", "--circuits", "1,2", "--record", run.file("rec.csv"), "--rotate", "3s",
               "--duration", "60"});
    // Kill as soon as the third file appears: right at a boundary.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (csvFiles(folder).size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.signal(SIGKILL);
    EXPECT_EQ(run.wait(), -1);
    const std::vector<std::string> names = csvFiles(folder);
    ASSERT_GE(names.size(), 3U);

    std::vector<std::string> times;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string text = readFile(run.file(names[i]));
        // Killed between creating the last file and its first write.
        if (text.empty() && i + 1 == names.size()) continue;
        std::string error;
        const auto r = record::readRecording(text, error);
        ASSERT_TRUE(r) << names[i] << ": " << error;
        EXPECT_EQ(r->headerValue("link"), "simulated") << names[i];
        EXPECT_EQ(r->columns.size(), 6U) << names[i];
        // Or killed between its header and its first row.
        if (r->rows.empty() && i + 1 == names.size()) continue;
        ASSERT_FALSE(r->rows.empty()) << names[i];
        // Named after its first row's time.
        std::string compact;
        for (char c : r->rows.front().time) {
            if (c != ':' && c != '-') compact += c;
        }
        if (i > 0) {
            EXPECT_EQ(names[i], "rec-" + compact + ".csv");
        }
        for (const auto& row : r->rows) times.push_back(row.time);
    }
    ASSERT_GE(times.size(), 4U);
    // One pace from first to last: no cycle doubled (times strictly rise) or
    // lost across a boundary (no gap longer than twice the mean).
    const double mean =
        (secondsOfDay(times.back()) - secondsOfDay(times.front())) / static_cast<double>(times.size() - 1);
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double gap = secondsOfDay(times[i]) - secondsOfDay(times[i - 1]);
        EXPECT_GT(gap, 0) << times[i - 1] << " " << times[i];
        EXPECT_LT(gap, 2 * mean) << times[i - 1] << " " << times[i];
    }
}

}  // namespace
