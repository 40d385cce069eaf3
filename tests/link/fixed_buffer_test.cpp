/*
 * Checks FixedBuffer, a 256-byte buffer that starts as NULs, stores text left-aligned with space
 * padding and cut at 256, and receives bytes over its front only.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/fixed_buffer.h"

using boardlink::FixedBuffer;

TEST(FixedBuffer, StartsAsNulsAndIsAlways256Long) {
    FixedBuffer b;
    EXPECT_EQ(FixedBuffer::length(), 256u);
    EXPECT_EQ(b.left(256), std::string(256, '\0'));
}

TEST(FixedBuffer, StoreLeftAlignsAndPadsWithSpaces) {
    FixedBuffer b;
    b.store("MSxLTB8RRXZ");
    EXPECT_EQ(b.left(256), "MSxLTB8RRXZ" + std::string(245, ' '));
    // A shorter text leaves no trace of the longer one before it.
    b.store("IZ");
    EXPECT_EQ(b.left(256), "IZ" + std::string(254, ' '));
}

TEST(FixedBuffer, StoreCutsTextsLongerThanTheBuffer) {
    FixedBuffer b;
    b.store(std::string(300, 'x'));
    EXPECT_EQ(b.left(256), std::string(256, 'x'));
}

TEST(FixedBuffer, ReceiveOverwritesOnlyTheDeliveredBytes) {
    FixedBuffer b;
    b.store("0");
    // Seven bytes overwrite "0" and its first padding, so position 7 keeps a space.
    b.receive("2ABCDE\r", 7);
    EXPECT_EQ(b.left(8), "2ABCDE\r ");
    b.receive("123", 3);
    EXPECT_EQ(b.left(7), "123CDE\r");
    // An empty delivery changes nothing.
    b.receive("", 0);
    EXPECT_EQ(b.left(7), "123CDE\r");
}
