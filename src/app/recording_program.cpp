#include "app/recording_program.h"

#include <QApplication>
#include <memory>

#include "headless/program_start.h"
#include "lookback/recording_reader.h"
#include "panel/fonts.h"
#include "record/session.h"
#include "trends/recording_load.h"
#include "trends/recording_window.h"

namespace app {

int runRecordingProgram(int argc, char** argv, const std::vector<std::string>& files) {
    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    std::unique_ptr<trends::RecordingWindow> window;
    trends::RecordingLoad load(files, nullptr);
    QObject::connect(
        &load, &trends::RecordingLoad::read, &app,
        [&window](std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session) {
            window = std::make_unique<trends::RecordingWindow>(std::move(reader), std::move(session));
            window->show();
        });
    QObject::connect(&load, &trends::RecordingLoad::failed, &app, [](const QString& message) {
        headless::printProblem(message.toStdString());
        QCoreApplication::exit(headless::kUsageError);
    });
    QObject::connect(&load, &trends::RecordingLoad::cancelled, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}

}  // namespace app
