#pragma once

#include <QString>
#include <optional>

#include "record/csv_recorder.h"

class QWidget;

namespace trends {

// A CSV file the user chose in a save dialog, and whether it may replace a
// file: only one that was there when the dialog asked.
struct ChosenCsvFile {
    QString path;
    record::ExistingFile existing;
};

// Asks for a CSV file, suggesting "<stem>-<date>-<time>.csv"; nothing when the
// user cancelled.
std::optional<ChosenCsvFile> askCsvFile(QWidget* parent, const QString& title, const QString& stem);

}  // namespace trends
