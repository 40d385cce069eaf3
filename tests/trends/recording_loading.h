#pragma once

#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <memory>
#include <string>

#include "lookback/recording_reader.h"
#include "record/session.h"
#include "trends/recording_load.h"

namespace trendstest {

// A recording as the window gets it: read off the window's thread.
struct LoadedRecording {
    std::shared_ptr<lookback::RecordingReader> reader;
    std::shared_ptr<record::Session> session;
    QString failure;
};

// Reads `path` as --open does and waits (up to 2 s) for the result.
inline LoadedRecording loadRecording(const std::string& path) {
    LoadedRecording result;
    trends::RecordingLoad loading({path}, nullptr);
    QObject::connect(&loading, &trends::RecordingLoad::read,
                     [&](std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session) {
                         result.reader = std::move(reader);
                         result.session = std::move(session);
                     });
    QObject::connect(&loading, &trends::RecordingLoad::failed,
                     [&](const QString& message) { result.failure = message; });
    QSignalSpy cancelled(&loading, &trends::RecordingLoad::cancelled);
    for (int i = 0; i < 100 && !result.reader && result.failure.isEmpty() && cancelled.isEmpty(); ++i) {
        QTest::qWait(20);
    }
    return result;
}

}  // namespace trendstest
