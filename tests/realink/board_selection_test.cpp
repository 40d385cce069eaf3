// Several boards on one machine, through the USB seam: a table of fake device
// lists, the simulated board behind the entries that are EVK21 boards, and
// the advisory lock that keeps two programs off one board.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "link/backends/board_listing.h"
#include "link/backends/usb_driver.h"
#include "link/board_lock.h"
#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"

using namespace boardlink;

namespace {

// One attached controller of the fake bus; `driver` null: not an EVK21 board
// (its handle answers nothing).
struct FakeEntry {
    UsbBus::Attached place;
    std::shared_ptr<sim::SimulatedDriver> driver;
};

class FakeBus final : public UsbBus {
public:
    explicit FakeBus(std::shared_ptr<std::vector<FakeEntry>> entries) : entries_(std::move(entries)) {}
    bool list(std::vector<Attached>& attached, std::string&) override {
        attached.clear();
        for (const FakeEntry& e : *entries_) attached.push_back(e.place);
        return true;
    }
    Opened open(int index) override {
        Opened o;
        if (index < 0 || index >= static_cast<int>(entries_->size())) {
            o.whyNot = "no FTDI device found";
        } else if (const auto& d = (*entries_)[static_cast<std::size_t>(index)].driver) {
            o.device = d->open(0);
        } else {
            o.device = makeDeadDevice();
        }
        return o;
    }
    void giveBackToKernel() override {}

private:
    std::shared_ptr<std::vector<FakeEntry>> entries_;
};

std::shared_ptr<sim::SimulatedDriver> evk21() {
    auto d = std::make_shared<sim::SimulatedDriver>(std::make_shared<sim::SimulatedBoard>());
    d->setInstantReads(true);
    return d;
}

class LockFolder {
public:
    LockFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cs-locks-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~LockFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::vector<std::string> lines(const std::shared_ptr<std::vector<FakeEntry>>& entries, const std::string& locks) {
    std::vector<ListedBoard> boards;
    std::string why;
    EXPECT_TRUE(listBoards([&] { return std::make_unique<FakeBus>(entries); }, locks, boards, why)) << why;
    std::vector<std::string> out;
    for (const ListedBoard& b : boards) out.push_back(listingLine(b));
    return out;
}

}  // namespace

TEST(BoardSelection, ListsEveryControllerAndWhatAnswersOnIt) {
    LockFolder locks;
    BoardLock heldElsewhere;
    std::string why;
    ASSERT_EQ(heldElsewhere.take("FTBUSY1", locks.path(), why), BoardLock::Outcome::Taken) << why;

    struct Case {
        const char* what;
        std::vector<FakeEntry> entries;
        std::vector<std::string> expected;
    } cases[] = {
        {"none attached", {}, {}},
        {"one board",
         {{{"FT4ABCD", "FT232R USB UART", 1, 5}, evk21()}},
         {"usb:FT4ABCD FT232R USB UART (bus 1 device 5): EVK21 board QZA4480"}},
        {"a board, another FTDI gadget, a board in use, one without a readable serial",
         {{{"FT4ABCD", "FT232R USB UART", 1, 5}, evk21()},
          {{"A10K3", "TTL-232R-3V3", 1, 7}, nullptr},
          {{"FTBUSY1", "FT232R USB UART", 2, 3}, evk21()},
          {{"", "", 3, 9}, evk21()}},
         {"usb:FT4ABCD FT232R USB UART (bus 1 device 5): EVK21 board QZA4480",
          "usb:A10K3 TTL-232R-3V3 (bus 1 device 7): no EVK21 board answers",
          "usb:FTBUSY1 FT232R USB UART (bus 2 device 3): in use by another program",
          "usb:? (bus 3 device 9): its serial number cannot be read (see README: udev rule)"}},
    };
    for (Case& c : cases) {
        auto entries = std::make_shared<std::vector<FakeEntry>>(c.entries);
        EXPECT_EQ(lines(entries, locks.path()), c.expected) << c.what;
    }
}

// --board SERIAL opens that controller wherever it sits in the list, and a
// serial that is not attached opens nothing and says so.
TEST(BoardSelection, TheSerialChoosesTheController) {
    auto first = evk21();
    auto second = evk21();
    auto entries = std::make_shared<std::vector<FakeEntry>>(std::vector<FakeEntry>{
        {{"FTAAAA", "FT232R USB UART", 1, 2}, first}, {{"FTBBBB", "FT232R USB UART", 1, 3}, second}});
    {
        ControllerLink link(std::make_shared<UsbDriver>(std::make_unique<FakeBus>(entries), "FTBBBB"));
        EXPECT_TRUE(link.IdentifyBoard());
    }
    EXPECT_EQ(first->opens(), 0);
    EXPECT_EQ(second->opens(), 1);

    ControllerLink missing(std::make_shared<UsbDriver>(std::make_unique<FakeBus>(entries), "FTCCCC"));
    EXPECT_FALSE(missing.IdentifyBoard());
    EXPECT_EQ(missing.identificationProblem(), "USB: no FTDI controller with the serial number FTCCCC is attached");
}

TEST(BoardSelection, OneLockPerBoardAndNoPathOutOfTheFolder) {
    LockFolder locks;
    std::string why;
    BoardLock a;
    BoardLock b;
    ASSERT_EQ(a.take("FT4ABCD", locks.path(), why), BoardLock::Outcome::Taken) << why;
    EXPECT_EQ(b.take("FT4ABCD", locks.path(), why), BoardLock::Outcome::InUse);
    EXPECT_EQ(b.take("FT9ZZZZ", locks.path(), why), BoardLock::Outcome::Taken) << why;
    {
        BoardLock moved = std::move(a);
        EXPECT_TRUE(moved.held());
    }  // let go here
    BoardLock c;
    EXPECT_EQ(c.take("FT4ABCD", locks.path(), why), BoardLock::Outcome::Taken) << why;
    // A key with a path in it stays a file name inside the folder.
    BoardLock d;
    EXPECT_EQ(d.take("../../etc/x", locks.path(), why), BoardLock::Outcome::Taken) << why;
    EXPECT_TRUE(std::filesystem::exists(locks.path() + "/currentsense-board-______etc_x.lock"));
    EXPECT_EQ(BoardLock::inUseText("FT4ABCD"), "the board FT4ABCD is in use by another program");
}

#include <thread>

#include "program_run.h"
#include "simulator_process.h"

// End to end: two boards (simulators on pseudo-terminals) each with its own
// logger at the same time, and a third logger refused on a board in use.
TEST(BoardSelection, TwoLoggersTwoBoardsAndNeverTwoOnOne) {
    SimulatorProcess boardA({"--noise", "0"});
    SimulatorProcess boardB({"--noise", "0"});
    ProgramRun onA;
    ProgramRun onB;
    ProgramRun secondOnA;
    onA.start(
        {"--headless", "--port", boardA.path(), "--circuits", "1", "--duration", "3", "--record", onA.file("a.csv")});
    onB.start(
        {"--headless", "--port", boardB.path(), "--circuits", "2", "--duration", "3", "--record", onB.file("b.csv")});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // both hold their boards
    secondOnA.start({"--headless", "--port", boardA.path(), "--circuits", "1", "--duration", "1", "--record",
                     secondOnA.file("a2.csv")});
    EXPECT_EQ(secondOnA.wait(), 3);
    EXPECT_EQ(secondOnA.err(), "currentsense: the board " + boardA.path() + " is in use by another program\n");
    EXPECT_EQ(onA.wait(), 0) << onA.err();
    EXPECT_EQ(onB.wait(), 0) << onB.err();
    // Each recording names its own board in its header.
    EXPECT_NE(readFile(onA.file("a.csv")).find(boardA.path()), std::string::npos);
    EXPECT_NE(readFile(onB.file("b.csv")).find(boardB.path()), std::string::npos);
}
