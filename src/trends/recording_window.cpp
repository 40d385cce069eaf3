/*
 * Shows a trend window over a recording read from files rather than a live link. It hides the
 * recording bar, keeps no settings and adds an info row with the files, link, gain and time span.
 * Reload reads rows appended to the files and adds only those beyond what the session already
 * holds, along with new alarm marks. Compare with… loads another recording through RecordingLoad
 * and overlays it with both recordings aligned at their starts. A comparison table is refreshed
 * whenever the cursors move or the statistics mode changes.
 */
#include "trends/recording_window.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "record/csv_text.h"
#include "trends/comparison_table.h"
#include "trends/cursors.h"
#include "trends/recording_bar.h"
#include "trends/recording_load.h"
#include "trends/reference_overlay.h"

namespace trends {
namespace {

// Joins the files' base names, for example "a.csv, b.csv".
QString fileNames(const lookback::Recording& recording) {
    QStringList names;
    for (const lookback::RecordingFile& file : recording.files) {
        names << QFileInfo(QString::fromStdString(file.path)).fileName();
    }
    return names.join(QStringLiteral(", "));
}

// One line for the gain, then one line per circuit numbered from 1, with each factor and offset
// formatted by singleText.
QString calibrationText(const record::Calibration& c) {
    QString text = QStringLiteral("Gain: %1").arg(static_cast<double>(c.gain));
    for (std::size_t i = 0; i < c.currentFactor.size(); ++i) {
        text += QStringLiteral("\ncircuit %1: currentFactor=%2 voltageFactor=%3 currentOffset=%4 voltageOffset=%5")
                    .arg(i + 1)
                    .arg(QString::fromStdString(record::singleText(c.currentFactor[i])))
                    .arg(QString::fromStdString(record::singleText(c.voltageFactor[i])))
                    .arg(QString::fromStdString(record::singleText(c.currentOffset[i])))
                    .arg(QString::fromStdString(record::singleText(c.voltageOffset[i])));
    }
    return text;
}

}  // namespace

std::unique_ptr<record::Session> sessionOf(const lookback::Recording& recording) {
    // The capacity is the larger of the row count and the default, so every row fits: 500 rows get
    // the default capacity, and 10 million rows get 10 million.
    auto session = std::make_unique<record::Session>(std::max(recording.rows(), record::History::kDefaultCapacity));
    addRows(*session, recording, 0);
    return session;
}

// `first` lets reload add only the rows after those already in the session.
void addRows(record::Session& session, const lookback::Recording& recording, std::size_t first) {
    for (std::size_t row = first; row < recording.rows(); ++row) {
        record::Cycle cycle = recording.cycle(row);
        // Each cycle carries the calibration in force at its row, so rows after a change in
        // calibration use the new one.
        cycle.calibration = recording.calibrationAt(row);
        session.add(cycle);
    }
}

RecordingWindow::RecordingWindow(std::shared_ptr<lookback::RecordingReader> reader,
                                 std::shared_ptr<record::Session> session, QWidget* parent)
    : RecordedSession(std::move(session)),
      TrendWindow(
          *RecordedSession::session,
          record::RecordingInfo{reader->recording().files.empty() ? std::string() : reader->recording().files[0].link},
          parent),
      reader_(std::move(reader)) {
    setObjectName(QStringLiteral("recordingWindow"));
    setWindowTitle(fileNames(recording()) + QStringLiteral(" — Trends — currentsense"));
    // What was recorded is done: nothing to record here.
    recordingBar().hide();
    keepNoSettings();
    // The info row goes at the top of the window's column layout, above everything TrendWindow
    // placed there.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, buildInfoRow());
    auto* reloadAction = new QAction(tr("Reload"), this);
    reloadAction->setObjectName(QStringLiteral("reloadAction"));
    reloadAction->setShortcut(QKeySequence::Refresh);
    addAction(reloadAction);
    connect(reloadAction, &QAction::triggered, this, [this] { askReload(); });
    // Both connections only matter while a reference is shown; refreshComparison returns at once
    // without one.
    connect(&cursors(), &Cursors::moved, this, &RecordingWindow::refreshComparison);
    connect(this, &TrendWindow::statisticsModeChanged, this, &RecordingWindow::refreshComparison);
    addEvents();
    showInfo();
    // A recording opens on the whole of it; the span box narrows it.
    setSpan(TimeSpan::All);
    redraw();
}

QWidget* RecordingWindow::buildInfoRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    info_ = new QLabel(row);
    info_->setObjectName(QStringLiteral("recordingInfo"));
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* compareButton = new QPushButton(tr("Compare &with…"), row);
    compareButton->setObjectName(QStringLiteral("compareButton"));
    compareButton->setToolTip(tr("Show another recording over this one as a reference, both from their start"));
    removeReferenceButton_ = new QPushButton(tr("Remove &reference"), row);
    removeReferenceButton_->setObjectName(QStringLiteral("removeReferenceButton"));
    removeReferenceButton_->setVisible(false);
    layout->addWidget(info_, 1);
    layout->addWidget(compareButton);
    layout->addWidget(removeReferenceButton_);
    connect(compareButton, &QPushButton::clicked, this, &RecordingWindow::askCompare);
    connect(removeReferenceButton_, &QPushButton::clicked, this, &RecordingWindow::removeReference);
    return row;
}

RecordingWindow::~RecordingWindow() = default;

void RecordingWindow::addEvents() {
    const lookback::Recording& r = recording();
    // marksShown_ persists between calls, so a reload continues from the first mark not yet
    // handled.
    for (; marksShown_ < r.marks.size(); ++marksShown_) {
        const lookback::Mark& mark = r.marks[marksShown_];
        // Marks of other kinds, and every mark while the recording has no rows, are passed over
        // but still counted as handled.
        if (mark.kind != lookback::Mark::Kind::Alarm || r.rows() == 0) continue;
        // The event goes on the row before beforeRow, clamped to the last row. With 50 rows,
        // beforeRow 10 gives row 9, beforeRow 0 gives row 0, and beforeRow 80 gives row 49.
        const std::size_t row = std::min(mark.beforeRow, r.rows()) - (mark.beforeRow > 0 ? 1 : 0);
        TrendEvent event;
        event.utcSeconds = static_cast<double>(r.utcMs[row]) / 1000.0;
        event.name = QString::fromStdString(mark.text);
        addEvent(event);
    }
}

void RecordingWindow::showInfo() {
    const lookback::Recording& r = recording();
    // With no files the label keeps whatever text it had.
    if (r.files.empty()) return;
    const lookback::RecordingFile& first = r.files.front();
    QString text =
        tr("%1 · link: %2 · Gain: %3 · %n rows", nullptr, static_cast<int>(std::min<std::size_t>(r.rows(), INT32_MAX)))
            .arg(fileNames(r), QString::fromStdString(first.link))
            .arg(static_cast<double>(r.calibrationAt(r.rows() == 0 ? 0 : r.rows() - 1).gain));
    if (r.rows() > 0) {
        text += tr(" from %1 to %2")
                    .arg(QString::fromStdString(record::utcText(r.utcMs.front())),
                         QString::fromStdString(record::utcText(r.utcMs.back())));
    }
    info_->setText(text);
    info_->setToolTip(
        tr("Recorded by currentsense %1 over %2\n")
            .arg(QString::fromStdString(first.version), QString::fromStdString(first.link)) +
        calibrationText(first.calibration) +
        (r.calibrations.size() > r.files.size() ? tr("\n(the calibration changes in the recording)") : QString()));
}

bool RecordingWindow::reload(QString& error) {
    // The row count is taken before reading so only appended rows are added. Rows, marks and info
    // are updated even when the read fails, from whatever the recording holds by then.
    const std::size_t before = recording().rows();
    const bool read = reader_->readAppended();
    addRows(*session, recording(), before);
    addEvents();
    showInfo();
    redraw();
    if (!read) error = QString::fromStdString(reader_->error());
    refreshComparison();
    return read;
}

void RecordingWindow::askCompare() {
    std::vector<std::string> paths;
    for (const QString& path :
         QFileDialog::getOpenFileNames(this, tr("Compare with"), QString(), tr("Recordings (*.csv);;All files (*)"))) {
        paths.push_back(path.toStdString());
    }
    // Nothing happens when the file dialog is cancelled.
    if (!paths.empty()) compareWith(paths);
}

void RecordingWindow::compareWith(const std::vector<std::string>& paths) {
    auto* load = new RecordingLoad(paths, this, this);
    connect(load, &RecordingLoad::read, this,
            [this, load](std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session) {
                setReference(std::move(reader), std::move(session));
                load->deleteLater();
            });
    connect(load, &RecordingLoad::failed, this, [this, load](const QString& message) {
        QMessageBox::warning(this, tr("Compare with"), message);
        load->deleteLater();
    });
    connect(load, &RecordingLoad::cancelled, load, &QObject::deleteLater);
}

void RecordingWindow::setReference(std::shared_ptr<lookback::RecordingReader> reader,
                                   std::shared_ptr<record::Session> session) {
    // Only one reference is shown at a time; any earlier one is removed first.
    removeReference();
    const lookback::Recording& reference = reader->recording();
    // The start in seconds since the epoch; 0 for a recording with no rows.
    const auto startOf = [](const lookback::Recording& r) {
        return r.rows() == 0 ? 0.0 : static_cast<double>(r.utcMs.front()) / 1000.0;
    };
    const double origin = startOf(recording());
    reference_ = std::move(reader);
    // The overlay maps the reference's start onto this recording's start, and the cursors show
    // time elapsed from this recording's start.
    overlay_ = std::make_unique<ReferenceOverlay>(plots(), std::move(session), origin, startOf(reference));
    cursors().setElapsedOrigin(origin);
    comparison_ = new ComparisonTable(this);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The table goes just below the plots-and-table splitter.
    column->insertWidget(column->indexOf(&splitter()) + 1, comparison_);
    removeReferenceButton_->setVisible(true);
    setWindowTitle(fileNames(recording()) + tr(" against ") + fileNames(reference) +
                   QStringLiteral(" — Trends — currentsense"));
    refreshComparison();
}

void RecordingWindow::removeReference() {
    // Without an overlay there is no reference, so there is nothing to undo.
    if (overlay_ == nullptr) return;
    overlay_.reset();
    // Deleting the widget also takes it out of the column layout.
    delete comparison_;
    comparison_ = nullptr;
    reference_.reset();
    cursors().setElapsedOrigin(std::nullopt);
    removeReferenceButton_->setVisible(false);
    setWindowTitle(fileNames(recording()) + QStringLiteral(" — Trends — currentsense"));
}

void RecordingWindow::refreshComparison() {
    if (comparison_ == nullptr) return;
    std::optional<ElapsedRange> range;
    // Between the cursors, both cursor times become elapsed seconds through the overlay. min and
    // max keep the range ordered when cursor A is later than B. In any other mode the range stays
    // empty, meaning the whole recording.
    if (statisticsMode() == StatisticsMode::BetweenCursors) {
        const double a = overlay_->elapsedAt(cursors().time(Cursors::A));
        const double b = overlay_->elapsedAt(cursors().time(Cursors::B));
        range = ElapsedRange{std::min(a, b), std::max(a, b)};
    }
    comparison_->refresh(recording(), reference_->recording(), range);
}

void RecordingWindow::askReload() {
    QString error;
    // A failed reload is reported under the window's own title.
    if (!reload(error)) QMessageBox::warning(this, windowTitle(), error);
}

}  // namespace trends
