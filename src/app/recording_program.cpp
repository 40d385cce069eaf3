/*
 * Runs the window for viewing a recording. It first reads the recording files off the window's
 * thread, then builds a RecordingWindow from the reader and session that come back. When reference
 * files are given, they are read next and set as the window's reference before it is shown. A read
 * failure or a Cancel ends the event loop through QCoreApplication::exit.
 */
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

namespace {

// Reads `paths` off the window's thread; `then` takes the reader and
// session. A recording that does not read ends the program with one line and
// status 2; Cancel ends it with 0.
template <typename Then>
void load(const std::vector<std::string>& paths, std::unique_ptr<trends::RecordingLoad>& holder, Then then) {
    // The holder keeps the loader alive until the callback runs. Assigning it again destroys any
    // earlier loader.
    holder = std::make_unique<trends::RecordingLoad>(paths, nullptr);
    QObject::connect(holder.get(), &trends::RecordingLoad::read, qApp, then);
    QObject::connect(holder.get(), &trends::RecordingLoad::failed, qApp, [](const QString& message) {
        headless::printProblem(message.toStdString());
        QCoreApplication::exit(headless::kUsageError);
    });
    QObject::connect(holder.get(), &trends::RecordingLoad::cancelled, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace

int runRecordingProgram(int argc, char** argv, const std::vector<std::string>& files,
                        const std::vector<std::string>& reference) {
    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    std::unique_ptr<trends::RecordingWindow> window;
    std::unique_ptr<trends::RecordingLoad> recordingLoad;
    std::unique_ptr<trends::RecordingLoad> referenceLoad;
    // The callbacks capture locals by reference. This is valid because QApplication::exec runs
    // them before this function returns.
    load(files, recordingLoad,
         [&](std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session) {
             window = std::make_unique<trends::RecordingWindow>(std::move(reader), std::move(session));
             if (reference.empty()) {
                 window->show();
                 return;
             }
             // The reference is read only after the recording, so the window is shown once both
             // are in place.
             load(reference, referenceLoad,
                  [&](std::shared_ptr<lookback::RecordingReader> r, std::shared_ptr<record::Session> s) {
                      window->setReference(std::move(r), std::move(s));
                      window->show();
                  });
         });
    return QApplication::exec();
}

}  // namespace app
