#pragma once

#include <QByteArray>

#include "trends/time_span.h"

namespace trends {

// What the Trends window keeps between runs, in the application's QSettings
// under the group "trends".
struct WindowSettings {
    QByteArray geometry;  // QWidget::saveGeometry()
    TimeSpan span = TimeSpan::TenMinutes;

    static WindowSettings load();
    void save() const;
};

}  // namespace trends
