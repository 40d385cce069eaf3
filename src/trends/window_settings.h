#pragma once

#include <QByteArray>
#include <QSettings>

#include "trends/time_span.h"

namespace trends {

// The program's own settings file, even where the application object was
// created without names.
QSettings openProgramSettings();

// What the Trends window keeps between runs, in the application's QSettings
// under the group "trends".
struct WindowSettings {
    QByteArray geometry;  // QWidget::saveGeometry()
    QByteArray splitter;  // QSplitter::saveState() of plots and table, if the user chose their share
    TimeSpan span = TimeSpan::TenMinutes;

    static WindowSettings load();
    void save() const;
};

}  // namespace trends
