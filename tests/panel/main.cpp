/*
 * Runs every panel test under gtest on Qt's offscreen platform, with font substitutes registered
 * before any form is built.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "panel/fonts.h"

int main(int argc, char** argv) {
    // Set before QApplication exists, since the platform is chosen when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
