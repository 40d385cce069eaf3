// The simulated board keeps the host's latest writes for tests to look at, and
// none when it serves a program: kept, they would be a megabyte of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/sim/simulated_board.h"

namespace {

TEST(SimulatedBoardWrites, KeepsTheLatestUpToItsCountAndNoneAtZero) {
    boardlink::sim::SimulatedBoard board;
    for (const char* w : {"a", "b", "c"}) board.hostWrites(w, 1);
    EXPECT_EQ(board.writes(), (std::vector<std::string>{"a", "b", "c"}));
    board.setWritesKept(2);
    EXPECT_EQ(board.writes(), (std::vector<std::string>{"b", "c"}));
    board.hostWrites("d", 1);
    EXPECT_EQ(board.writes(), (std::vector<std::string>{"c", "d"}));
    board.setWritesKept(0);
    board.hostWrites("e", 1);
    EXPECT_TRUE(board.writes().empty());
}

}  // namespace
