#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include "record/csv_recorder.h"

class QLabel;
class QPushButton;

namespace record {
class Session;
}

namespace trends {

// Record… and Stop for the session's recording (the same one the main
// window's File menu starts), and while it runs its file, rows written,
// elapsed time and size.
class RecordingBar : public QWidget {
    Q_OBJECT
public:
    RecordingBar(record::Session& session, record::RecordingInfo info, QWidget* parent = nullptr);

    // Starts recording to `path`. False, with the reason in `error`, when the
    // file cannot be created (an existing file is replaced only when
    // `existing` says so).
    bool startRecording(const QString& path, record::ExistingFile existing, QString& error);
    void stopRecording();
    // Shows what the session's recording is doing now.
    void refresh();

    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void askStart();

    record::Session& session_;
    record::RecordingInfo info_;
    QPushButton* recordButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLabel* status_ = nullptr;
    // Picks up a recording started or stopped from the main window while no
    // cycle arrives to redraw this one.
    QTimer poll_;
};

}  // namespace trends
