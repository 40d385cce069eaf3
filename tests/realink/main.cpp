#include <gtest/gtest.h>

#include <QCoreApplication>

// The program runs its link under a QApplication; the serial backend relies
// on an application object existing, so the tests have one too.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
