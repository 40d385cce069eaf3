// Recording cycles to CSV: the text, the notes, and every way a file can fail.
#include "record/csv_recorder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <limits>
#include <string>

#include "cycles.h"
#include "measure/comma_locale.h"
#include "temp_folder.h"
#include "version.h"

namespace {

using record::CsvRecorder;
using record::ExistingFile;
using recordtest::makeCycle;
using recordtest::readText;
using recordtest::TempFolder;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The header that the first cycle writes: the version, the link from RecordingInfo, the first
// cycle's time and the gain, then one line for each of circuits 1 to 6. The column line that
// follows names only the circuits present in that first cycle, 1 and 6.
const std::string kHeader = "# currentsense " CURRENTSENSE_VERSION
                            "\n"
                            "# link: serial /dev/ttyUSB0\n"
                            "# started: 2026-12-13T11:40:01.423Z\n"
                            "# Gain: 10\n"
                            "# circuit 1: currentFactor=2 voltageFactor=25.87 currentOffset=0 voltageOffset=0\n"
                            "# circuit 2: currentFactor=4.008 voltageFactor=25.87 currentOffset=0 voltageOffset=0\n"
                            "# circuit 3: currentFactor=20 voltageFactor=25.87 currentOffset=0 voltageOffset=0\n"
                            "# circuit 4: currentFactor=1.25 voltageFactor=25.87 currentOffset=0 voltageOffset=0\n"
                            "# circuit 5: currentFactor=8.065 voltageFactor=60.17 currentOffset=0 voltageOffset=0\n"
                            "# circuit 6: currentFactor=20 voltageFactor=2 currentOffset=0 voltageOffset=0\n"
                            "time_utc,elapsed_s,I1_A,V1_V,I6_A,V6_V\n";

// Values are in their shortest form and elapsed_s has three decimals; the time is the start plus
// elapsed, 1.25 s giving 02.673.
const std::string kRow1 = "2026-12-13T11:40:01.423Z,0.000,0.125,12.5,1.5,3.3\n";
// Infinities and NaN are written as the words inf, -inf and nan, which the reader reads back.
const std::string kRow2 = "2026-12-13T11:40:02.673Z,1.250,inf,nan,-inf,0\n";

const record::RecordingInfo kSerial{"serial /dev/ttyUSB0"};

// A failed create shows its error as a test failure and still returns the result, null in that
// case.
std::unique_ptr<CsvRecorder> create(const std::string& path, ExistingFile existing = ExistingFile::Refuse) {
    std::string error;
    auto r = CsvRecorder::create(path, kSerial, existing, error);
    EXPECT_TRUE(r) << error;
    return r;
}

// Writes the two cycles that kRow1 and kRow2 spell out, the second with infinities, NaN and zero.
void addTwoRows(CsvRecorder& r) {
    ASSERT_TRUE(r.add(makeCycle(0, {{1, 0.125f, 12.5f}, {6, 1.5f, 3.3f}})));
    ASSERT_TRUE(r.add(makeCycle(1.25, {{1, kInf, kNaN}, {6, -kInf, 0}})));
}

TEST(CsvRecorder, HeaderColumnsAndRows) {
    TempFolder dir;
    const std::string path = dir.file("run.csv");
    auto r = create(path);
    // Creating writes nothing: the header waits for the first cycle, whose time and circuits it
    // names.
    EXPECT_EQ(readText(path), "");  // the first cycle makes the header
    addTwoRows(*r);
    ASSERT_TRUE(r->add(makeCycle(2.5, {{1, 1e-5f, 25.87f}, {6, -0.5f, 100}})));
    EXPECT_EQ(readText(path), kHeader + kRow1 + kRow2 + "2026-12-13T11:40:03.923Z,2.500,1e-05,25.87,-0.5,100\n");
    EXPECT_EQ(r->rows(), 3u);
    // bytes counts every byte written, header included, so it matches the size on disk.
    EXPECT_EQ(r->bytes(), std::filesystem::file_size(path));
    EXPECT_DOUBLE_EQ(r->elapsedSeconds(), 2.5);
    EXPECT_EQ(r->name(), path);
}

// A user whose locale writes 0,125 still gets points: the file is the same.
TEST(CsvRecorder, CommaLocaleKeepsThePoint) {
    TempFolder dir;
    // The recorder lives in the inner scope, so all its writing is done under the comma locale,
    // and restoreCLocale runs before the comparison.
    if (!useCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma";
    {
        auto r = create(dir.file("comma.csv"));
        addTwoRows(*r);
    }
    restoreCLocale();
    EXPECT_EQ(readText(dir.file("comma.csv")), kHeader + kRow1 + kRow2);
}

TEST(CsvRecorder, RowsAreInTheFileAsSoonAsWritten) {
    TempFolder dir;
    const std::string path = dir.file("live.csv");
    auto r = create(path);
    // Only one row is added and the recorder stays open, so a row must not wait in a buffer until
    // close.
    ASSERT_TRUE(r->add(makeCycle(0, {{1, 0.125f, 12.5f}, {6, 1.5f, 3.3f}})));
    // Read through another descriptor while the recorder still holds its own.
    EXPECT_EQ(readText(path), kHeader + kRow1);
}

TEST(CsvRecorder, ExistingFileIsRefusedUnlessReplacing) {
    TempFolder dir;
    const std::string path = dir.file("old.csv");
    recordtest::writeText(path, "precious\n");
    std::string error;
    // The message names the path, and the old content stays untouched.
    EXPECT_FALSE(CsvRecorder::create(path, kSerial, ExistingFile::Refuse, error));
    EXPECT_EQ(error, "Cannot record to " + path + ": the file already exists.");
    EXPECT_EQ(readText(path), "precious\n");

    // A link in the file's place counts as existing, even one to nowhere.
    const std::string link = dir.file("link.csv");
    // The link points to a file that does not exist. Refusing must not follow the link, and
    // nowhere.csv must not be created.
    std::filesystem::create_symlink(dir.file("nowhere.csv"), link);
    EXPECT_FALSE(CsvRecorder::create(link, kSerial, ExistingFile::Refuse, error));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere.csv")));

    // Replace overwrites the old content with a fresh recording.
    auto r = create(path, ExistingFile::Replace);
    addTwoRows(*r);
    EXPECT_EQ(readText(path), kHeader + kRow1 + kRow2);
}

TEST(CsvRecorder, UnopenablePaths) {
    TempFolder dir;
    struct Case {
        std::string path;
        std::string error;
    };
    // The messages end with the system's error text; an empty path has a message of its own.
    const Case cases[] = {
        {dir.file("gone/run.csv"), "Cannot record to " + dir.file("gone/run.csv") + ": No such file or directory."},
        {dir.path().string(), "Cannot record to " + dir.path().string() + ": Is a directory."},
        {"", "No file name given for the recording."},
    };
    for (const Case& c : cases) {
        std::string error;
        // Replace is used so that the refusal of an existing file plays no part in these errors.
        EXPECT_FALSE(CsvRecorder::create(c.path, kSerial, ExistingFile::Replace, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(CsvRecorder, DiskFullEndsTheRecording) {
    std::string error;
    // /dev/full opens, but every write to it fails with "No space left on device". So the first
    // add fails, and from then on add returns false.
    auto r = CsvRecorder::create("/dev/full", kSerial, ExistingFile::Replace, error);
    ASSERT_TRUE(r) << error;
    EXPECT_FALSE(r->add(makeCycle(0, {{1, 1, 1}})));
    EXPECT_TRUE(r->failed());
    EXPECT_EQ(r->error(), "Recording to /dev/full stopped: No space left on device. It holds 0 whole rows.");
    EXPECT_FALSE(r->add(makeCycle(1, {{1, 1, 1}})));
    EXPECT_EQ(r->rows(), 0u);
}

// A row the file system takes only in part is cut away again: the file ends
// with the last whole row. The file size limit makes the write stop short.
TEST(CsvRecorder, HalfWrittenRowIsCutAway) {
    TempFolder dir;
    const std::string path = dir.file("short.csv");
    auto r = create(path);
    addTwoRows(*r);
    const uint64_t whole = r->bytes();

    // The file size limit is set 10 bytes past the two whole rows, so the third row's write gets
    // only part of its bytes in.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = whole + 10;
    // With SIGXFSZ ignored, a write past the limit fails with "File too large" instead of killing
    // the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool added = r->add(makeCycle(2.5, {{1, 1, 1}, {6, 1, 1}}));
    // Limit and handler are restored right after the add, before any assertion could leave the
    // test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(added);
    EXPECT_EQ(r->error(), "Recording to " + path + " stopped: File too large. It holds 2 whole rows.");
    // The 10 bytes of the third row that got in are cut away again.
    EXPECT_EQ(readText(path), kHeader + kRow1 + kRow2);
}

TEST(CsvRecorder, FolderRemovedWhileRecording) {
    TempFolder dir;
    const std::filesystem::path folder = dir.path() / "session";
    std::filesystem::create_directory(folder);
    auto r = create((folder / "run.csv").string());
    addTwoRows(*r);
    // The next add finds the file deleted; find is used because the message begins with the full
    // path.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(r->add(makeCycle(2.5, {{1, 1, 1}, {6, 1, 1}})));
    EXPECT_NE(r->error().find("stopped: the file was deleted. It holds 2 whole rows."), std::string::npos)
        << r->error();
}

TEST(CsvRecorder, CalibrationAndGainChangesAreNoted) {
    TempFolder dir;
    const std::string path = dir.file("cal.csv");
    auto r = create(path);
    addTwoRows(*r);
    // Gain 12.5 and a voltage offset at index 2, which is circuit 3. The note repeats the gain and
    // only that circuit's line.
    record::Cycle changed = makeCycle(2.5, {{1, 1, 2}, {6, 3, 4}});
    changed.calibration.gain = 12.5f;
    changed.calibration.voltageOffset[2] = -0.01f;
    ASSERT_TRUE(r->add(changed));
    // One second later with the same calibration: no new note, just the row.
    record::Cycle same = changed;
    same.utc += std::chrono::seconds(1);
    same.steady += std::chrono::seconds(1);
    ASSERT_TRUE(r->add(same));
    EXPECT_EQ(readText(path),
              kHeader + kRow1 + kRow2 +
                  "# calibration changed from 2026-12-13T11:40:03.923Z\n"
                  "# Gain: 12.5\n"
                  "# circuit 3: currentFactor=20 voltageFactor=25.87 currentOffset=0 voltageOffset=-0.01\n"
                  "2026-12-13T11:40:03.923Z,2.500,1,2,3,4\n"
                  "2026-12-13T11:40:04.923Z,3.500,1,2,3,4\n");
}

// After a RESET the user chose circuits 1 and 2: circuit 6 gets empty fields,
// circuit 2 is not among the columns and stays out.
TEST(CsvRecorder, ChangedChoiceKeepsTheColumns) {
    TempFolder dir;
    const std::string path = dir.file("choice.csv");
    auto r = create(path);
    addTwoRows(*r);
    // The notice is written once, before the first such cycle. Its time is 11:40:01.423 plus 9 s,
    // and circuit 6's fields stay empty while circuit 2's values are dropped.
    ASSERT_TRUE(r->add(makeCycle(9, {{1, 5, 6}, {2, 7, 8}}, 2)));
    ASSERT_TRUE(r->add(makeCycle(10, {{1, 5, 6}, {2, 7, 8}}, 2)));
    EXPECT_EQ(readText(path),
              kHeader + kRow1 + kRow2 +
                  "# circuits chosen from 2026-12-13T11:40:10.423Z: 1,2 (recorded: 1,6; fields of recorded "
                  "circuits not chosen are empty)\n"
                  "2026-12-13T11:40:10.423Z,9.000,5,6,,\n"
                  "2026-12-13T11:40:11.423Z,10.000,5,6,,\n");
}

TEST(CsvRecorder, DescriptorIsWrittenAndKeptOpen) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        // The recorder writes to the given descriptor under the given name, and it is destroyed
        // when the block ends.
        auto r = CsvRecorder::onDescriptor(fds[1], "standard output", kSerial);
        addTwoRows(*r);
        EXPECT_EQ(r->name(), "standard output");
    }
    // Still open: the recorder did not close what it did not open.
    EXPECT_NE(fcntl(fds[1], F_GETFD), -1);
    // Closing the write end lets the read loop see end of file.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    EXPECT_EQ(text, kHeader + kRow1 + kRow2);

    // "-" is standard output, the headless logger's way to a pipe.
    std::string error;
    // "-" gives a recorder on standard output, named as such.
    const auto out = CsvRecorder::create("-", kSerial, ExistingFile::Refuse, error);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->name(), "standard output");
}

TEST(CsvRecorder, CloseEndsWithoutError) {
    TempFolder dir;
    auto r = create(dir.file("closed.csv"));
    addTwoRows(*r);
    // After close, add returns false without counting as a failure, and the file keeps the two
    // whole rows.
    r->close();
    EXPECT_FALSE(r->add(makeCycle(3, {{1, 1, 1}, {6, 1, 1}})));
    EXPECT_FALSE(r->failed());
    EXPECT_EQ(r->rows(), 2u);
    EXPECT_EQ(readText(dir.file("closed.csv")), kHeader + kRow1 + kRow2);
}

// Log rotation by copy and truncate cuts the file under a live recorder: the
// next row lands at the new end instead of after a hole of NUL bytes.
TEST(CsvRecorder, FileCutShortByAnotherProgramGetsNoHole) {
    TempFolder dir;
    const std::string path = dir.file("rotated.csv");
    auto r = create(path);
    addTwoRows(*r);
    // Copy-and-truncate rotation leaves the file empty while the recorder still holds it.
    std::filesystem::resize_file(path, 0);
    ASSERT_TRUE(r->add(makeCycle(2.5, {{1, 1, 2}, {6, 3, 4}})));
    const std::string text = readText(path);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // Only the new row is there; the header is not written again.
    EXPECT_EQ(text, "2026-12-13T11:40:03.923Z,2.500,1,2,3,4\n");
}

// A recording that never got a row (no board answered, a duration of one
// second) leaves no file that would refuse the next attempt.
TEST(CsvRecorder, CreatedFileWithoutRowsIsRemoved) {
    TempFolder dir;
    struct Case {
        const char* name;
        bool existedBefore;
        bool addRows;
        bool stays;
    };
    // A recording that created its file and wrote no row removes it on close. A replaced file
    // stays, even without rows.
    const Case cases[] = {
        {"created, no row", false, false, false},
        {"created, rows", false, true, true},
        {"replaced, no row", true, false, true},  // not ours to remove
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".csv");
        if (c.existedBefore) recordtest::writeText(path, "old\n");
        auto r = create(path, c.existedBefore ? ExistingFile::Replace : ExistingFile::Refuse);
        if (c.addRows) addTwoRows(*r);
        r->close();
        EXPECT_EQ(std::filesystem::exists(path), c.stays) << c.name;
        // Destroying the recorder closes it a second time; the file's state must not change.
        r.reset();  // closing twice changes nothing
        EXPECT_EQ(std::filesystem::exists(path), c.stays) << c.name;
    }
    // Another file put in its place under the same name is left alone.
    const std::string path = dir.file("moved.csv");
    auto r = create(path);
    // The file is moved aside and another one put under the same name. Closing without rows must
    // leave the new file alone.
    std::filesystem::rename(path, dir.file("aside.csv"));
    recordtest::writeText(path, "someone else's\n");
    r->close();
    EXPECT_EQ(readText(path), "someone else's\n");
    // A descriptor handed over is never the recorder's to remove.
    const std::string handed = dir.file("handed.csv");
    // O_EXCL makes a new, empty file of the recorder's own kind. Closed without rows on a
    // handed-over descriptor, it must still exist afterwards.
    const int fd = ::open(handed.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    CsvRecorder::onDescriptor(fd, "standard output", kSerial)->close();
    ::close(fd);
    EXPECT_TRUE(std::filesystem::exists(handed));
}

}  // namespace
