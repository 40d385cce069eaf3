// The disk guard on a real, small file system: a tmpfs of 1 MB mounted in a
// user namespace of its own, filled by someone else while the logger records.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "program_run.h"
#include "record/csv_reader.h"

namespace {

TEST(LoggerDiskGuard, RecordingStopsBeforeTheFileSystemFillsAndTheRunGoesOn) {
    ProgramRun run;  // only for its folder
    const std::string script = run.file("guard.sh");
    {
        std::ofstream s(script);
        s << "set -e\n"
             "mkdir -p \"$OUT/mnt\"\n"
             "mount -t tmpfs -o size=1m none \"$OUT/mnt\"\n"
             "\"$PROG\" --headless --simulate --circuits 1 --record \"$OUT/mnt/rec.csv\" --duration 8 "
             "--min-free 512KB 2> \"$OUT/err.txt\" &\n"
             "pid=$!\n"
             "i=0\n"
             "while [ \"$(grep -c '^20' \"$OUT/mnt/rec.csv\" 2>/dev/null || true)\" != 2 ] && [ $i -lt 200 ]; do\n"
             "  sleep 0.05; i=$((i+1))\n"
             "done\n"
             "dd if=/dev/zero of=\"$OUT/mnt/filler\" bs=1k count=600 2>/dev/null\n"
             "status=0; wait $pid || status=$?\n"
             "echo $status > \"$OUT/status\"\n"
             "cp \"$OUT/mnt/rec.csv\" \"$OUT/rec.csv\"\n";
    }
    // A user namespace where this user may mount; without one there is no
    // small file system to fill.
    if (std::system("unshare -Urm true 2>/dev/null") != 0) GTEST_SKIP() << "no user namespace to mount a tmpfs in";
    std::string folder = run.file("");
    folder.pop_back();  // the trailing '/'
    const std::string command = "OUT='" + folder + "' PROG='" CS_PROGRAM "' unshare -Urm sh " + script;
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(run.file("err.txt"));

    EXPECT_EQ(readFile(run.file("status")), "0\n");
    const std::string err = readFile(run.file("err.txt"));
    EXPECT_NE(err.find("currentsense: Recording to " + run.file("mnt/rec.csv") + " stopped: its file system has "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(" left, under the 512 KB kept free; the cycle of "), std::string::npos) << err;
    EXPECT_NE(err.find(" and those after it are not in it. Acquisition goes on.\n"), std::string::npos) << err;
    std::string error;
    const auto recording = record::readRecording(readFile(run.file("rec.csv")), error);
    ASSERT_TRUE(recording) << error;
    EXPECT_GE(recording->rows.size(), 2U);
    // The summary counts the cycles after the recording stopped too.
    const std::size_t n = err.find("current A: n ");
    ASSERT_NE(n, std::string::npos) << err;
    EXPECT_GT(std::stoul(err.substr(n + 13)), recording->rows.size()) << err;
}

}  // namespace
