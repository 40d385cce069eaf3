#include "panel/recording_menu.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <iterator>

#include "panel/FormMain.h"
#include "record/calibration_file.h"
#include "record/session.h"

namespace panel {
namespace {

const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");
const QString kCalibrationFilter = QStringLiteral("Calibration files (*.json);;All files (*)");

}  // namespace

RecordingMenu::RecordingMenu(FormMain& form, record::Session& session, record::RecordingInfo info)
    : QObject(&form), form_(form), session_(session), info_(std::move(info)) {
    // The dialogs confirm before replacing a file: choosing one is the
    // user's word that it may go.
    chooser_.savePath = [this](const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(&form_, title, QString(), filter);
    };
    chooser_.openPath = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(&form_, title, QString(), filter);
    };
    notify_ = [this](const QString& title, const QString& text) { QMessageBox::warning(&form_, title, text); };

    record_ = new QAction(QStringLiteral("Record to CSV…"), this);
    stop_ = new QAction(QStringLiteral("Stop recording"), this);
    saveCalibration_ = new QAction(QStringLiteral("Save calibration…"), this);
    loadCalibration_ = new QAction(QStringLiteral("Load calibration…"), this);
    form_.insertFileItems({record_, stop_});
    form_.insertFileSeparator();
    form_.insertFileItems({saveCalibration_, loadCalibration_});
    form_.insertFileSeparator();

    connect(record_, &QAction::triggered, this, &RecordingMenu::recordToCsvClicked);
    connect(stop_, &QAction::triggered, this, &RecordingMenu::stopRecording);
    connect(saveCalibration_, &QAction::triggered, this, &RecordingMenu::saveCalibrationClicked);
    connect(loadCalibration_, &QAction::triggered, this, &RecordingMenu::loadCalibrationClicked);
    // The Trends window starts and stops the same recording.
    connect(&form_, &FormMain::fileMenuOpening, this, &RecordingMenu::updateItems);
    session_.watchStops(this, [this](const record::RecordingStop& stop) { showRecordingStopped(stop.message); });
    updateItems();
}

RecordingMenu::~RecordingMenu() { session_.unwatchStops(this); }

bool RecordingMenu::startRecording(const QString& path, record::ExistingFile existing) {
    std::string error;
    const bool started = session_.startRecording(path.toStdString(), info_, existing, error);
    if (!started) notify_(QStringLiteral("Recording not started"), QString::fromStdString(error));
    updateItems();
    return started;
}

void RecordingMenu::stopRecording() {
    session_.stopRecording();
    updateItems();
}

bool RecordingMenu::loadCalibrationFile(const QString& path, std::string& error) {
    const record::CalibrationLoad load = record::loadCalibration(path.toStdString());
    if (!load.calibration) {
        error = load.error;
        return false;
    }
    applyCalibration(*load.calibration);
    return true;
}

// The window's gain list follows the Acquisition's calibration.
void RecordingMenu::applyCalibration(const record::Calibration& calibration) {
    form_.acquisition().setCalibration(calibration);
}

void RecordingMenu::recordToCsvClicked() {
    const QString path =
        recordChooser_ ? recordChooser_() : chooser_.savePath(QStringLiteral("Record to CSV"), kCsvFilter);
    if (path.isEmpty()) return;
    // The dialog asked before an existing file was chosen; a file that
    // appears only after that is refused rather than replaced.
    startRecording(path, QFileInfo::exists(path) ? record::ExistingFile::Replace : record::ExistingFile::Refuse);
}

void RecordingMenu::saveCalibrationClicked() {
    const QString path = chooser_.savePath(QStringLiteral("Save calibration"), kCalibrationFilter);
    if (path.isEmpty()) return;
    std::string error;
    // Put in its place, the recording's name would lead to the calibration.
    if (session_.isRecordingTo(path.toStdString())) {
        notify_(QStringLiteral("Calibration not saved"),
                QString::fromStdString(record::Session::recordingInUseMessage(path.toStdString())));
        return;
    }
    if (!record::saveCalibration(path.toStdString(), form_.acquisition().calibration(), error)) {
        notify_(QStringLiteral("Calibration not saved"), QString::fromStdString(error));
    }
}

void RecordingMenu::loadCalibrationClicked() {
    const QString path = chooser_.openPath(QStringLiteral("Load calibration"), kCalibrationFilter);
    if (path.isEmpty()) return;
    std::string error;
    if (!loadCalibrationFile(path, error)) {
        notify_(QStringLiteral("Calibration not loaded"), QString::fromStdString(error));
    }
}

// Called inside the collect step: the message waits until the step is over,
// since a dialog's own event loop would run further collect steps beneath it.
void RecordingMenu::showRecordingStopped(const std::string& message) {
    QTimer::singleShot(0, this, [this, text = QString::fromStdString(message)] {
        updateItems();
        notify_(QStringLiteral("Recording stopped"), text);
    });
}

void RecordingMenu::updateItems() {
    stop_->setEnabled(session_.recording());
    emit recordingChanged();
}

}  // namespace panel
