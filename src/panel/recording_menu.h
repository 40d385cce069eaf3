#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "record/csv_recorder.h"

class QAction;

namespace record {
class Session;
}

namespace panel {

class FormMain;

// The File menu's additions to the front panel: recording the readings to a
// CSV file and saving or loading a calibration. The items sit before Exit;
// the window's own items and layout are untouched. The session is fed by
// whoever owns it; this only starts and stops its recording.
class RecordingMenu : public QObject {
    Q_OBJECT

public:
    // Asks the user for a file; an empty text when they cancelled.
    // Replaceable so that tests need no dialog.
    struct FileChooser {
        std::function<QString(const QString& title, const QString& filter)> savePath;
        std::function<QString(const QString& title, const QString& filter)> openPath;
    };
    // Shows a message to the user; replaceable for tests.
    using Notifier = std::function<void(const QString& title, const QString& text)>;
    // Asks for the file Record to CSV… records to; an empty text when the
    // user cancelled.
    using RecordChooser = std::function<QString()>;

    RecordingMenu(FormMain& form, record::Session& session, record::RecordingInfo info);
    ~RecordingMenu() override;

    // Records every cycle from the next one on (so from the next START when
    // none runs) until stopped or the program ends. A save dialog has
    // already asked before replacing a file, hence `existing`.
    bool startRecording(const QString& path, record::ExistingFile existing);
    void stopRecording();
    // Loads a calibration file into the panel; nothing changes when any
    // field is bad. The message names the field.
    bool loadCalibrationFile(const QString& path, std::string& error);
    // Puts a calibration in force and shows its gain in the gain list.
    void applyCalibration(const record::Calibration& calibration);

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    void setNotifier(Notifier notifier) { notify_ = std::move(notifier); }
    // In place of the file chooser's save dialog for Record to CSV… (the
    // window program's asks for the recording's rotation and free space too).
    void setRecordChooser(RecordChooser chooser) { recordChooser_ = std::move(chooser); }

    // A recording that stopped by itself (a failed write, the disk guard):
    // tells the user once the collect step that stopped it is over.
    void showRecordingStopped(const std::string& message);

    QAction* recordItem() const { return record_; }
    QAction* stopItem() const { return stop_; }
    QAction* saveCalibrationItem() const { return saveCalibration_; }
    QAction* loadCalibrationItem() const { return loadCalibration_; }

signals:
    // A recording started, stopped or failed.
    void recordingChanged();

private:
    void recordToCsvClicked();
    void saveCalibrationClicked();
    void loadCalibrationClicked();
    void updateItems();

    FormMain& form_;
    record::Session& session_;
    record::RecordingInfo info_;
    FileChooser chooser_;
    Notifier notify_;
    RecordChooser recordChooser_;
    QAction* record_;
    QAction* stop_;
    QAction* saveCalibration_;
    QAction* loadCalibration_;
};

}  // namespace panel
