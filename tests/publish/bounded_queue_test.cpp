#include "publish/bounded_queue.h"

#include <gtest/gtest.h>

namespace {

TEST(BoundedQueue, FullDropsTheOldestAndCountsThem) {
    publish::BoundedQueue<int> q(3);
    for (int i = 1; i <= 5; ++i) q.push(i);
    EXPECT_EQ(q.size(), 3u);
    EXPECT_EQ(q.dropped(), 2u);
    int v = 0;
    std::vector<int> out;
    while (q.pop(v)) out.push_back(v);
    EXPECT_EQ(out, (std::vector<int>{3, 4, 5}));
}

// A reader that sent copies removes what it sent and nothing else, even when
// the oldest of them were dropped while it was sending.
TEST(BoundedQueue, RemovesExactlyWhatWasSentWhateverWasDroppedMeanwhile) {
    publish::BoundedQueue<int> q(4);
    for (int i = 1; i <= 4; ++i) q.push(i);
    const auto sent = q.peek(3);  // 1, 2, 3
    ASSERT_EQ(sent.size(), 3u);
    q.push(5);
    q.push(6);  // 1 and 2 dropped
    q.removeThrough(sent.back().number);
    const auto left = q.peek(10);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].value, 4);
    EXPECT_EQ(left[2].value, 6);
    EXPECT_EQ(q.dropped(), 2u);
    EXPECT_EQ(q.dropAll(), 3u);
    EXPECT_EQ(q.dropped(), 5u);
}

}  // namespace
