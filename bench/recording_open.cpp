// How long a recording window takes to its first full picture: the reading
// off the window's thread, then the window built from the rows (history and
// statistics), shown and painted once whole (grabbed), as --open does it.
//
//   recording_open -platform offscreen FILE...

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lookback/recording_reader.h"
#include "record/session.h"
#include "trends/recording_load.h"
#include "trends/recording_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::string> paths;
    for (const QString& argument : QApplication::arguments().mid(1)) paths.push_back(argument.toStdString());
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<trends::RecordingWindow> window;
    trends::RecordingLoad load(paths, nullptr);
    QObject::connect(&load, &trends::RecordingLoad::read, &app,
                     [&](std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session) {
                         const double read = static_cast<double>(timer.nsecsElapsed()) / 1e9;
                         window = std::make_unique<trends::RecordingWindow>(std::move(reader), std::move(session));
                         window->show();
                         const double built = static_cast<double>(timer.nsecsElapsed()) / 1e9;
                         const QImage picture = window->grab().toImage();
                         const double painted = static_cast<double>(timer.nsecsElapsed()) / 1e9;
                         std::printf(
                             "%zu rows: read %.3f s, window built %.3f s, painted %.3f s: first full picture "
                             "after %.3f s (%dx%d)\n",
                             window->recording().rows(), read, built - read, painted - built, painted, picture.width(),
                             picture.height());
                         QCoreApplication::exit(0);
                     });
    QObject::connect(&load, &trends::RecordingLoad::failed, &app, [](const QString& message) {
        std::fprintf(stderr, "%s\n", message.toStdString().c_str());
        QCoreApplication::exit(2);
    });
    return app.exec();
}
