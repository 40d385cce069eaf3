#include "trends/csv_file_dialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>

namespace trends {

std::optional<ChosenCsvFile> askCsvFile(QWidget* parent, const QString& title, const QString& stem) {
    const QString suggested =
        QStringLiteral("%1-%2.csv").arg(stem, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = QFileDialog::getSaveFileName(parent, title, suggested, QObject::tr("CSV files (*.csv)"));
    if (path.isEmpty()) return std::nullopt;
    // The dialog asked before an existing file was chosen; a file that
    // appears only after that is refused rather than replaced.
    return ChosenCsvFile{path, QFileInfo::exists(path) ? record::ExistingFile::Replace : record::ExistingFile::Refuse};
}

}  // namespace trends
