#pragma once

#include <QFileDialog>
#include <optional>

#include "trends/csv_file_dialog.h"
#include "trends/recording_options.h"

class QComboBox;
class QLabel;

namespace trends {

// The save dialog of a recording, with two fields below the file's name:
// when the recording goes on in a new file (a period such as 1h or a size
// such as 100MB; empty for one file) and how much free space it leaves on
// its file system (such as 200MB; empty for no limit). Qt's own dialog
// rather than the desktop's, which has no room for fields of ours. It does
// not close on a text the command line would refuse: the reason stands
// under the fields.
class RecordFileDialog : public QFileDialog {
    Q_OBJECT

public:
    RecordFileDialog(QWidget* parent, const QString& title, const RecordingOptions& current);

    // The texts of the fields and, once accepted, the chosen file's folder.
    RecordingOptions options() const;
    // Why the dialog did not close, empty when it has nothing to say.
    QString problem() const;

    void accept() override;

private:
    QComboBox* rotation_ = nullptr;
    QComboBox* minFree_ = nullptr;
    QLabel* problem_ = nullptr;
    QString folder_;
};

struct RecordingChoice {
    ChosenCsvFile file;
    RecordingOptions options;
};

// Asks for the file to record to and the options of the recording, starting
// from `current`; nothing when the user cancelled.
std::optional<RecordingChoice> askRecordingFile(QWidget* parent, const QString& title, const RecordingOptions& current);

}  // namespace trends
