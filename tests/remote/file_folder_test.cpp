// The remote folder under a local user who swaps a folder inside it for a
// link while files are being made.
#include "remote/file_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "cs-folder-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// "sub" is a folder one moment and a link to a folder outside the next,
// exchanged in one step, as fast as a thread can; files are made and read
// through it all the while. Nothing may appear outside.
TEST(FileFolder, ALinkSwappedInWhileFilesAreMadeLeadsNowhereOutside) {
    Scratch scratch;
    const fs::path root = scratch.path() / "data";
    const fs::path outside = scratch.path() / "outside";
    // A deep path inside "sub" (and the same beside it outside) widens the
    // window a check-then-open leaves between its walks.
    const std::string deep = "a/b/c/d/e/f/g/h";
    fs::create_directories(root / "sub" / deep);
    fs::create_directories(outside / deep);
    fs::create_symlink(outside, root / "swap");
    const auto exchange = [&] {
        return ::renameat2(AT_FDCWD, (root / "sub").c_str(), AT_FDCWD, (root / "swap").c_str(), RENAME_EXCHANGE) == 0;
    };
    if (!exchange()) GTEST_SKIP() << "no renameat2 exchange here";
    ASSERT_TRUE(exchange());
    std::string error;
    const std::optional<remote::FileFolder> folder = remote::FileFolder::open(root.string(), error);
    ASSERT_TRUE(folder) << error;

    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!done && swaps < 1'000'000) {
            exchange();
            ++swaps;
        }
    });
    while (swaps == 0) std::this_thread::yield();
    int made = 0;
    int refused = 0;
    // A few hundred tries while an exchange happened (on a busy machine the
    // two threads do not always run side by side), within a bound.
    int raced = 0;
    for (int i = 0; i < 1500 && (raced < 150 || made == 0 || refused == 0); ++i) {
        const int swapsBefore = swaps;
        const std::string name = "sub/" + deep + "/f" + std::to_string(i) + ".csv";
        std::string why;
        const int fd = i % 2 == 0 ? folder->createNew(name, why) : [&] {
            bool created = false;
            return folder->open(name, record::ExistingFile::Refuse, created, why);
        }();
        if (swaps > swapsBefore) {
            ++raced;
        } else {
            exchange();  // the swapper did not get to run: the next try meets the other form
        }
        if (fd < 0) {
            ++refused;
            continue;
        }
        ++made;
        ::close(fd);
    }
    done = true;
    swapper.join();
    int leaked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) leaked += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(leaked, 0) << made << " made, " << refused << " refused, " << raced << " raced";
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
