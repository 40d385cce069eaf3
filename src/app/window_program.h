#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "alarms/alarm_options.h"
#include "record/csv_recorder.h"
#include "record/session.h"
#include "trends/csv_file_dialog.h"
#include "trends/recording_options.h"

class QAction;
class QWidget;

namespace acquire {
class Acquisition;
}
namespace panel {
class FormMain;
class RecordingMenu;
}  // namespace panel
namespace trends {
class TrendWindow;
}

namespace app {

class AlarmsDialog;

// The front panel with what grew around it: the window of the instrument,
// the session its cycles feed (history, statistics, recording), the File
// menu's recording items and the Trends window behind View, Trends…. Only
// wiring: each piece lives in its own folder.
class WindowProgram : public QObject {
    Q_OBJECT

public:
    // `acquisition` must outlive the program.
    WindowProgram(acquire::Acquisition& acquisition, record::RecordingInfo info);
    ~WindowProgram() override;

    // Records from the first START until the program ends. False with
    // `error` set when the file cannot be created (it is never replaced).
    bool recordFromStart(const std::string& path, std::string& error);
    // --rotate and --min-free (each empty when not given): for the
    // recordings of this run in place of the choice remembered from the
    // record dialogs, which stays as it was. False with `error` naming the
    // option when one is bad; nothing changes then.
    bool setRecordingLimits(const std::string& rotate, const std::string& minFree, std::string& error);
    // What the recordings started from now on do: the dialogs' remembered
    // choice, or the command line's.
    const trends::RecordingOptions& recordingOptions() const { return recordingOptions_; }
    // Loaded once the board has identified itself and the defaults are in.
    void loadCalibrationAtStart(const record::Calibration& calibration);
    void openTrendsAtStart() { trendsAtStart_ = true; }
    // --alarms: the rules of the file at `path` and the capture's cycle counts.
    void armAlarms(alarms::AlarmOptions options, std::string path);
    // File, Alarms…: arms the rules of `path` in place of those armed. False
    // with `error` naming the file and the field: nothing changes then.
    bool loadAlarmsFile(const std::string& path, std::string& error);
    // Disarms every rule; the file stays named, for a reload.
    void clearAlarms();
    // The file of the rules armed last, or "" before any.
    const std::string& alarmsPath() const { return alarmsPath_; }
    // Null until rules are armed.
    const alarms::Monitor* alarms() const { return alarms_.get(); }
    QAction* alarmsItem() const { return alarmsItem_; }
    // What File, Alarms… shows: created with the program, shown by the item.
    AlarmsDialog& alarmsDialog() { return *alarmsDialog_; }

    // Which board the windows drive (its serial number, port name or "sim").
    // The Trends window's title always says; the main window's caption only
    // when the user picked the board (--board), with several on one desk.
    void nameBoard(const std::string& board, bool pickedByUser);

    // The load handler, then the window(s) shown.
    void start();
    void showTrends();

    panel::FormMain& form() { return *form_; }
    trends::TrendWindow& trends() { return *trends_; }
    record::Session& session() { return session_; }
    panel::RecordingMenu& recordingMenu() { return *recordingMenu_; }
    QAction* trendsItem() const { return trendsItem_; }

signals:
    // The main window has unloaded itself: the program ends.
    void finished();
    // What the alarms did, as it happens, whether they were armed at the
    // start or from the File menu later.
    void alarmEventAdded(const alarms::Event& event);

private:
    void feed(const record::Cycle& cycle);
    void showAlarmEvent(const alarms::Event& event);
    void applyLimits(const trends::RecordingLimits& limits);
    std::optional<trends::ChosenCsvFile> askRecordingFile(QWidget* parent);
    void recordingStopped(const std::string& message, const QString& cause);
    bool startRecordingForAlarm(std::string& error);

    acquire::Acquisition& acquisition_;
    record::RecordingInfo info_;
    record::Session session_;
    std::unique_ptr<panel::FormMain> form_;
    std::unique_ptr<trends::TrendWindow> trends_;
    panel::RecordingMenu* recordingMenu_ = nullptr;  // owned by the window
    QAction* trendsItem_ = nullptr;
    QAction* alarmsItem_ = nullptr;
    std::unique_ptr<alarms::Monitor> alarms_;
    std::string alarmsPath_;
    AlarmsDialog* alarmsDialog_ = nullptr;  // owned by the window
    trends::RecordingOptions recordingOptions_;
    trends::RecordingLimits limits_;
    std::unique_ptr<record::Calibration> calibrationAtStart_;
    bool trendsAtStart_ = false;
};

}  // namespace app
