#include <gtest/gtest.h>

#include <QCoreApplication>

// The run's queued hand-off needs an event loop; no window.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
