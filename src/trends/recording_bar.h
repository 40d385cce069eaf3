#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "record/csv_recorder.h"
#include "trends/csv_file_dialog.h"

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
    // Asks for the file Record… records to; nothing when the user cancelled.
    using Chooser = std::function<std::optional<ChosenCsvFile>(QWidget* parent)>;

    RecordingBar(record::Session& session, record::RecordingInfo info, QWidget* parent = nullptr);

    // In place of the plain save dialog (the window program's asks for the
    // recording's rotation and free space too).
    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }
    // A recording that stopped by itself: `message` (which says so) shows in
    // place of the figures until the next one starts.
    void showStopped(const QString& message);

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
    Chooser chooser_;
    QString stopReason_;
    // Picks up a recording started or stopped from the main window while no
    // cycle arrives to redraw this one; each refresh puts it off.
    QTimer poll_;
};

}  // namespace trends
