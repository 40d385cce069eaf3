#pragma once

// The main() of a suite of window tests: an offscreen QApplication whose
// settings go to a folder of this run, never to the user's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// `prepare` runs once the application exists, before the first test.
inline int runWindowTests(int argc, char** argv, const char* suite, void (*prepare)() = nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("currentsense-tests"));
    QCoreApplication::setApplicationName(QString::fromLatin1(suite));
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    if (!settingsDir.isValid()) return 2;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Both formats: the windows open their settings by organisation and
    // application name, which is the native format. Tests run in parallel
    // processes, each with its own folder, so none sees another's settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    if (prepare) prepare();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
