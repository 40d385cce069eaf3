/*
 * Builds Qt's own CSV save dialog, with editable rotation and free-space fields and a red problem
 * label added as rows under the dialog's grid. accept() checks the field texts with readLimits and
 * stays open with the reason shown until they parse. When the dialog does close accepted, accept()
 * remembers the chosen file's folder. askRecordingFile runs the dialog and pairs the chosen path,
 * and whether it may replace an existing file, with the options.
 */
#include "trends/record_file_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace trends {
namespace {

// Editable: the presets are the common choices, any form --rotate and
// --min-free take may be typed.
QComboBox* limitField(QWidget* parent, const char* name, const QStringList& presets, const QString& placeholder,
                      const QString& current) {
    auto* field = new QComboBox(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEditable(true);
    field->setInsertPolicy(QComboBox::NoInsert);
    // The empty first item lets the user pick the default (one file, or no limit) back from the
    // list. setCurrentText then shows the saved text whether or not it is one of the presets.
    field->addItem(QString());
    field->addItems(presets);
    field->lineEdit()->setPlaceholderText(placeholder);
    field->setCurrentText(current);
    return field;
}

}  // namespace

RecordFileDialog::RecordFileDialog(QWidget* parent, const QString& title, const RecordingOptions& current)
    : QFileDialog(parent, title), folder_(current.folder) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(tr("CSV files (*.csv)"));
    setDefaultSuffix(QStringLiteral("csv"));
    // The suggested name carries the local time the dialog opened, to the second, so dialogs
    // opened in different seconds suggest different names.
    const QString suggested = QStringLiteral("currentsense-%1.csv")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // A saved folder that is empty or no longer a directory is ignored, and the dialog keeps its
    // own starting directory.
    if (!current.folder.isEmpty() && QFileInfo(current.folder).isDir()) setDirectory(current.folder);
    selectFile(suggested);

    rotation_ = limitField(this, "rotation", {QStringLiteral("1h"), QStringLiteral("1d"), QStringLiteral("100MB")},
                           tr("one file (or 15m, 1h, 1d, 100MB)"), current.rotation);
    rotation_->setToolTip(
        tr("Start a new file at each boundary of the UTC clock (10s, 15m, 1h, 1d) or once a file "
           "holds a size (500KB, 100MB, 1GB). Each file is named after its start."));
    minFree_ = limitField(this, "minFree", {QStringLiteral("200MB"), QStringLiteral("1GB")},
                          tr("no limit (or 200MB, 1GB)"), current.minFree);
    minFree_->setToolTip(tr("Stop recording, not acquiring, before the file system has less than this left"));
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000;"));
    problem_->setWordWrap(true);
    problem_->hide();

    // Qt's dialog lays itself out on a grid: file name and type, then the
    // button box in the last column. Our rows go below them.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // The row count is read before anything is added, so the three new rows go under every
        // existing one; the problem label spans every column.
        const int row = grid->rowCount();
        auto* rotationLabel = new QLabel(tr("New &file at:"), this);
        rotationLabel->setBuddy(rotation_);
        auto* minFreeLabel = new QLabel(tr("&Keep free:"), this);
        minFreeLabel->setBuddy(minFree_);
        grid->addWidget(rotationLabel, row, 0);
        grid->addWidget(rotation_, row, 1);
        grid->addWidget(minFreeLabel, row + 1, 0);
        grid->addWidget(minFree_, row + 1, 1);
        grid->addWidget(problem_, row + 2, 0, 1, grid->columnCount());
    }
}

RecordingOptions RecordFileDialog::options() const {
    // Both texts are trimmed. folder_ stays the folder passed in until an accepted close replaces
    // it.
    return {rotation_->currentText().trimmed(), minFree_->currentText().trimmed(), folder_};
}

QString RecordFileDialog::problem() const { return problem_->isVisible() ? problem_->text() : QString(); }

void RecordFileDialog::accept() {
    std::string error;
    // The dialog's own labels name the fields in the message, for instance "Keep free:" followed
    // by the parser's reason.
    if (!readLimits(options(), {"New file at:", "Keep free:"}, error)) {
        problem_->setText(QString::fromStdString(error));
        problem_->show();
        return;
    }
    // Clears a reason left over from an earlier refused attempt.
    problem_->hide();
    QFileDialog::accept();
    // QFileDialog::accept can return without closing, for example when the user declines to
    // overwrite, so the folder is taken only from an accepted result.
    if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) {
        folder_ = QFileInfo(selectedFiles().constFirst()).absolutePath();
    }
}

std::optional<RecordingChoice> askRecordingFile(QWidget* parent, const QString& title,
                                                const RecordingOptions& current) {
    RecordFileDialog dialog(parent, title, current);
    // A cancelled dialog, or one accepted with no file, gives nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    // The dialog asked before an existing file was chosen; a file that
    // appears only after that is refused rather than replaced.
    const record::ExistingFile existing =
        QFileInfo::exists(path) ? record::ExistingFile::Replace : record::ExistingFile::Refuse;
    // dialog.options() carries the folder that accept() set from the chosen file.
    return RecordingChoice{{path, existing}, dialog.options()};
}

}  // namespace trends
