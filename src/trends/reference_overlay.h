#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <array>
#include <memory>

#include "measure/circuits.h"
#include "trends/trace_decimator.h"

class QCPAxisTicker;
class QCPGraph;

namespace record {
class Session;
}

namespace trends {

class TrendPlots;

// A second recording drawn over the plots as a reference: its traces in the
// circuits' colours, dashed and lighter, moved in time so that both
// recordings start at the same place, while the time axis reads the time
// elapsed since that start. Gone with the overlay: its graphs, and the axis
// reads local time again. Its owner ends it before the plots.
class ReferenceOverlay : public QObject {
    Q_OBJECT
public:
    // `originUtc`: where both recordings start on the plots' axis (the shown
    // recording's first row); `referenceStartUtc`: the reference's first row.
    ReferenceOverlay(TrendPlots& plots, std::shared_ptr<record::Session> reference, double originUtc,
                     double referenceStartUtc);
    ~ReferenceOverlay() override;

    QCPGraph* graphFor(int circuit, Quantity q) const { return graphs_[circuit - 1][static_cast<int>(q)]; }
    // Seconds since the common start of a time on the plots' axis.
    double elapsedAt(double utcSeconds) const { return utcSeconds - originUtc_; }

private:
    void build();
    void beforeDrawing();
    void widenValueAxes();

    TrendPlots& plots_;
    std::shared_ptr<record::Session> reference_;
    double originUtc_;
    double shift_;  // what the reference's times gain on the plots' axis
    TraceDecimator decimator_;
    TraceSet traces_;
    std::array<std::array<QCPGraph*, 2>, measure::kCircuitCount> graphs_{};
    QSharedPointer<QCPAxisTicker> localTicker_;
    QString localLabel_;
};

}  // namespace trends
