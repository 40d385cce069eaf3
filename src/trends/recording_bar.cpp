/*
 * Shows a Record…/Stop pair and a status line for a record::Session's recording. The buttons call
 * the session and then refresh(). refresh() enables exactly one button, rebuilds the status text
 * and tooltip, and turns the text red after a stop or failure. A timer runs only while the bar is
 * shown and also calls refresh(), so recordings started or stopped elsewhere appear. The chooser
 * that asks for the file can be replaced; by default it is a plain CSV save dialog suggesting the
 * name "currentsense".
 */
#include "trends/recording_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "record/session.h"
#include "trends/figure_texts.h"

namespace trends {

namespace {

// Longer than a cycle (13 steps of 100 ms): while cycles arrive, the window's
// redraw refreshes the bar and the poll never wakes the program by itself.
constexpr int kPollMs = 1500;

}  // namespace

RecordingBar::RecordingBar(record::Session& session, record::RecordingInfo info, QWidget* parent)
    : QWidget(parent), session_(session), info_(std::move(info)) {
    recordButton_ = new QPushButton(tr("&Record…"), this);
    recordButton_->setObjectName(QStringLiteral("recordButton"));
    recordButton_->setToolTip(tr("Record every cycle from now on to a CSV file"));
    stopButton_ = new QPushButton(tr("S&top"), this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("recordingStatus"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(recordButton_);
    row->addWidget(stopButton_);
    row->addWidget(status_, 1);

    connect(recordButton_, &QPushButton::clicked, this, &RecordingBar::askStart);
    connect(stopButton_, &QPushButton::clicked, this, &RecordingBar::stopRecording);
    connect(&poll_, &QTimer::timeout, this, &RecordingBar::refresh);
    poll_.setInterval(kPollMs);
    chooser_ = [](QWidget* parent) { return askCsvFile(parent, tr("Record to"), QStringLiteral("currentsense")); };
    // Sets the buttons and status text before the bar is first shown.
    refresh();
}

void RecordingBar::showStopped(const QString& message) {
    // The message stays until refresh() sees a recording running again.
    stopReason_ = message;
    refresh();
}

bool RecordingBar::startRecording(const QString& path, record::ExistingFile existing, QString& error) {
    std::string why;
    // The session's reason is copied into `error` whatever the result, and the bar is refreshed
    // either way.
    const bool started = session_.startRecording(path.toStdString(), info_, existing, why);
    error = QString::fromStdString(why);
    refresh();
    return started;
}

void RecordingBar::stopRecording() {
    session_.stopRecording();
    refresh();
}

// The whole recording (all the files of a rotating one) and the file it
// writes now.
QString RecordingBar::statusText() const {
    const record::RecordingFigures recorded = session_.recordingFigures();
    // Only the file's own name is shown; the full path goes in the label's tooltip.
    const QString name = QFileInfo(QString::fromStdString(recorded.fileName)).fileName();
    // For example, "120 rows in 3 files" for a rotating recording, or "120 rows" for a single
    // file.
    const QString rows = recorded.files > 1 ? tr("%1 rows in %2 files").arg(recorded.rows).arg(recorded.files)
                                            : tr("%1 rows").arg(recorded.rows);
    const QString figures = tr("%1, %2, %3").arg(rows, durationText(recorded.seconds), byteSizeText(recorded.bytes));
    // Order of precedence: a running recording, then a message from showStopped(), then the
    // session's own error, then the figures of the last file recorded, and finally "Not
    // recording".
    if (session_.recording()) return tr("Recording to %1: %2").arg(name, figures);
    if (!stopReason_.isEmpty()) return stopReason_;
    if (!session_.recordingError().empty()) {
        return tr("Recording stopped: %1").arg(QString::fromStdString(session_.recordingError()));
    }
    if (!name.isEmpty()) return tr("Recorded %1: %2").arg(name, figures);
    return tr("Not recording");
}

void RecordingBar::refresh() {
    // Restarting the active timer pushes its next timeout a full interval away. A stopped timer,
    // as when the bar is hidden, is not started here.
    if (poll_.isActive()) poll_.start();
    const bool recording = session_.recording();
    // A new recording makes an earlier stop message obsolete.
    if (recording) stopReason_.clear();
    recordButton_->setEnabled(!recording);
    stopButton_->setEnabled(recording);
    const QString text = statusText();
    if (status_->text() != text) status_->setText(text);
    const QString file = QString::fromStdString(session_.fileName());
    if (status_->toolTip() != file) status_->setToolTip(file);
    // Setting a style sheet polishes the label again, even an equal one; the
    // bar refreshes at every cycle.
    const bool failed = !recording && (!stopReason_.isEmpty() || !session_.recordingError().empty());
    const QString look = failed ? QStringLiteral("color: #b00000;") : QString();
    if (status_->styleSheet() != look) status_->setStyleSheet(look);
}

void RecordingBar::askStart() {
    const std::optional<ChosenCsvFile> file = chooser_(this);
    // A cancelled chooser leaves everything as it was.
    if (!file) return;
    QString error;
    if (!startRecording(file->path, file->existing, error)) {
        // The failure is reported under the title of the window that holds the bar.
        QMessageBox::warning(this, window()->windowTitle(), error);
    }
}

void RecordingBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refreshes first so the bar is current at once, then starts polling while it is visible.
    refresh();
    poll_.start();
}

void RecordingBar::hideEvent(QHideEvent* event) {
    // No polling while hidden; showEvent restarts it.
    poll_.stop();
    QWidget::hideEvent(event);
}

}  // namespace trends
