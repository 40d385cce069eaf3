/*
 * Runs the app tests under a QApplication on the offscreen platform, with font substitutes
 * registered and QSettings writing INI files into a temporary folder that stays in place until the
 * tests end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "panel/fonts.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    QCoreApplication::setOrganizationName(QStringLiteral("currentsense-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("app"));
    // Settings go to a folder of this run, never to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    // Exit status 2, before any test runs, when no temporary folder can be made.
    if (!settingsDir.isValid()) return 2;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
