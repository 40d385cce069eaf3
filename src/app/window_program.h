#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "alarms/alarm_options.h"
#include "record/session.h"
#include "trends/csv_file_dialog.h"
#include "trends/recording_options.h"

class QAction;
class QWidget;

namespace alarms {
class Monitor;
struct Event;
}  // namespace alarms
namespace panel {
class FormMain;
class RecordingMenu;
}  // namespace panel
namespace station {
class Station;
}
namespace trends {
class TrendWindow;
}

namespace app {

class AlarmsDialog;

// The windows around a station's run: the window of the instrument, the File
// menu's recording items, File › Alarms… and the Trends window behind View,
// Trends…. The session, alarms, publishers and remote control are the
// station's. Only wiring: each piece lives in its own folder.
class WindowProgram : public QObject {
    Q_OBJECT

public:
    // `station` must outlive the program.
    explicit WindowProgram(station::Station& station);
    ~WindowProgram() override;

    // --rotate and --min-free (each empty when not given): for the
    // recordings of this run in place of the choice remembered from the
    // record dialogs, which stays as it was. False with `error` naming the
    // option when one is bad; nothing changes then.
    bool setRecordingLimits(const std::string& rotate, const std::string& minFree, std::string& error);
    // What the recordings started from now on do: the dialogs' remembered
    // choice, or the command line's.
    const trends::RecordingOptions& recordingOptions() const { return recordingOptions_; }
    void openTrendsAtStart() { trendsAtStart_ = true; }
    // File, Alarms…: arms the rules of `path` in place of those armed. False
    // with `error` naming the file and the field: nothing changes then.
    bool loadAlarmsFile(const std::string& path, std::string& error);
    // Disarms every rule; the file stays named, for a reload.
    void clearAlarms();
    // The file of the rules armed last, or "" before any.
    const std::string& alarmsPath() const;
    // Null until rules are armed.
    const alarms::Monitor* alarms() const;
    QAction* alarmsItem() const { return alarmsItem_; }
    // What File, Alarms… shows: created with the program, shown by the item.
    AlarmsDialog& alarmsDialog() { return *alarmsDialog_; }

    // Which board the windows drive (its serial number, port name or "sim").
    // The Trends window's title always says; the main window's caption only
    // when the user picked the board (--board), with several on one desk.
    void nameBoard(const std::string& board, bool pickedByUser);

    // The load handler, the station's settings at start once the board has
    // identified itself, then the window(s) shown.
    void start();
    void showTrends();

    panel::FormMain& form() { return *form_; }
    trends::TrendWindow& trends() { return *trends_; }
    record::Session& session();
    panel::RecordingMenu& recordingMenu() { return *recordingMenu_; }
    QAction* trendsItem() const { return trendsItem_; }

signals:
    // The main window has unloaded itself: the program ends.
    void finished();
    // What the alarms did, as it happens, whether they were armed at the
    // start or from the File menu later (the station's, for the windows).
    void alarmEventAdded(const alarms::Event& event);

private:
    void watchAlarms();
    void showAlarmEvent(const alarms::Event& event);
    void applyLimits(const trends::RecordingLimits& limits);
    std::optional<trends::ChosenCsvFile> askRecordingFile(QWidget* parent);
    void recordingStopped(const record::RecordingStop& stop);
    bool startRecordingForAlarm(std::string& error);

    station::Station& station_;
    std::unique_ptr<panel::FormMain> form_;
    std::unique_ptr<trends::TrendWindow> trends_;
    panel::RecordingMenu* recordingMenu_ = nullptr;  // owned by the window
    QAction* trendsItem_ = nullptr;
    QAction* alarmsItem_ = nullptr;
    AlarmsDialog* alarmsDialog_ = nullptr;  // owned by the window
    trends::RecordingOptions recordingOptions_;
    trends::RecordingLimits limits_;
    bool trendsAtStart_ = false;
};

}  // namespace app
