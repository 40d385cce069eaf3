/*
 * Assembles the Trends window (toolbar, plots over the session's history, statistics table, event
 * list and marks, recording bar) and keeps them in step. Whoever feeds the session calls
 * cycleAdded(), which only asks the RedrawThrottle for a redraw; the throttle then runs redraw(),
 * which refreshes plots, table and recording bar in that order. The statistics table shows either
 * the session's run statistics or RangeStatistics folded between the two cursors; range mode turns
 * the cursors on, and hiding the cursors turns it back to the whole run. Settings are restored
 * while the window is built and saved on close and destruction. Saving a plot or exporting a span
 * refuses the file being recorded, and dropped or opened .csv files are passed to openRecording().
 */
#include "trends/trend_window.h"
#include "trends/csv_file_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <utility>

#include "record/session.h"
#include "trends/cursors.h"
#include "trends/figure_texts.h"
#include "trends/plots_and_table.h"
#include "trends/recording_bar.h"
#include "trends/recording_load.h"
#include "trends/redraw_throttle.h"
#include "trends/span_export.h"
#include "trends/statistics_table.h"
#include "trends/trend_plots.h"
#include "trends/window_settings.h"

namespace trends {

// The order matters: plots_ must exist before buildToolbar(), which connects its buttons to plots_
// and builds the cursors on *plots_. restoreSettings() needs spanBox_ and the splitter.
// setKeyboardOrder() needs every named widget to exist already.
TrendWindow::TrendWindow(record::Session& session, record::RecordingInfo info, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), info_(std::move(info)) {
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(QStringLiteral("Trends — currentsense"));
    // The throttle is a child of the window, and each redraw it runs goes through redraw().
    throttle_ = new RedrawThrottle(
        kRedrawIntervalMs, [this] { redraw(); }, this);
    plots_ = new TrendPlots(session_.history(), this);
    table_ = new StatisticsTable(this);
    recordingBar_ = new RecordingBar(session_, info_, this);

    // The user shares the height between plots and table; the table
    // scrolls when given less than its rows need.
    plotsAndTable_ = new PlotsAndTable(plots_, table_, this);
    // PlotsAndTable converts to a QSplitter pointer, so splitter_ and plotsAndTable_ name one
    // widget.
    splitter_ = plotsAndTable_;
    // The minimum is the whole widget height at which each plot area is still kMinimumPlotHeight
    // (100) pixels tall, once the legend, axes and labels are added.
    plots_->setMinimumHeight(plots_->heightForPlotsOf(kMinimumPlotHeight));
    // However the splitter is dragged, the table keeps room for at least one row.
    table_->setMinimumHeight(table_->heightForRows(1));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildToolbar());
    // Stretch 1 sends all spare height to the splitter. The toolbar, event list and bottom row
    // keep their preferred heights.
    layout->addWidget(splitter_, 1);
    // The run's events, under the table once there is one.
    events_ = new EventList(this);
    // The marks on the plots are capped at the same count as the rows the list keeps.
    marks_ = new EventMarks(*plots_, EventList::kRowsKept);
    layout->addWidget(events_);
    // The table's buttons share the bottom row with the recording's: the
    // height goes to plots and table.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buildStatisticsBar());
    bottom->addWidget(recordingBar_, 1);
    bottom->addStretch();  // takes the row's rest where the recording bar is hidden
    layout->addLayout(bottom);

    connect(plots_, &TrendPlots::followingChanged, this, &TrendWindow::onFollowingChanged);
    // A legend click goes through onLegendCircuit(), which toggles the selection and sets plots
    // and table together. A selection made in the table goes straight to the plots.
    connect(plots_, &TrendPlots::circuitClicked, this, &TrendWindow::onLegendCircuit);
    connect(table_, &StatisticsTable::circuitSelected, plots_, &TrendPlots::selectCircuit);
    connect(table_, &StatisticsTable::copyRequested, this, &TrendWindow::copyStatistics);

    setAcceptDrops(true);
    resize(1000, 700);
    // The saved span is applied through setSpan(), so the span box and the plots agree from the
    // start.
    restoreSettings();
    setKeyboardOrder();
    // This fills the plots with whatever history the session already has. cycleAdded() requests
    // nothing while the window is hidden, and showEvent() redraws again.
    redraw();
}

// A window never shown, or one that called keepNoSettings(), writes nothing here.
TrendWindow::~TrendWindow() {
    if (shownOnce_ && settingsKept_) saveSettings();
}

// Top to bottom, left to right, whatever order the controls were made in.
void TrendWindow::setKeyboardOrder() {
    // clang-format off
    const char* const names[] = {"spanBox",         "followButton",          "lockButton",   "cursorsButton",
                                 "savePlotButton",  "exportButton",          "trendPlots",   "statisticsTable",
                                 "statisticsModeBox", "clearStatisticsButton", "copyButton", "recordButton",
                                 "stopButton"};
    // clang-format on
    QWidget* previous = nullptr;
    // Each widget found is chained after the last one found. A missing name is skipped without
    // breaking the chain: without "lockButton", followButton leads straight to cursorsButton.
    for (const char* name : names) {
        auto* next = findChild<QWidget*>(QLatin1String(name));
        if (previous != nullptr && next != nullptr) setTabOrder(previous, next);
        if (next != nullptr) previous = next;
    }
}

QWidget* TrendWindow::buildToolbar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    spanBox_ = new QComboBox(bar);
    spanBox_->setObjectName(QStringLiteral("spanBox"));
    // Each entry stores its TimeSpan as int item data. setSpan() looks it up with findData(), and
    // onSpanChosen() reads it back with itemData().
    for (TimeSpan span : kTimeSpans) spanBox_->addItem(tr(spanLabel(span)), static_cast<int>(span));
    auto* spanLabelWidget = new QLabel(tr("&Span:"), bar);
    spanLabelWidget->setBuddy(spanBox_);

    followButton_ = new QPushButton(tr("&Follow"), bar);
    followButton_->setObjectName(QStringLiteral("followButton"));
    followButton_->setToolTip(tr("Show the newest cycles again (Home, or double-click the plot)"));
    // The plots start out following, so Follow starts disabled. onFollowingChanged() enables it
    // once the view is let go.
    followButton_->setEnabled(false);

    lockButton_ = new QPushButton(tr("&Lock Y"), bar);
    lockButton_->setObjectName(QStringLiteral("lockButton"));
    lockButton_->setCheckable(true);
    lockButton_->setToolTip(tr("Keep the current and voltage ranges as they are"));

    auto* saveButton = new QPushButton(tr("Save &plot…"), bar);
    saveButton->setObjectName(QStringLiteral("savePlotButton"));
    saveButton->setToolTip(tr("Save both plots as they are shown, as PNG or PDF"));
    auto* exportButton = new QPushButton(tr("&Export visible span…"), bar);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setToolTip(tr("Write the cycles of the visible time span to a CSV file in the recording format"));

    row->addWidget(spanLabelWidget);
    row->addWidget(spanBox_);
    row->addWidget(followButton_);
    row->addWidget(lockButton_);
    // buildCursors() creates cursorReadout_, so it has to run before the next line adds the
    // readout.
    row->addWidget(buildCursors(bar));
    row->addWidget(cursorReadout_);
    row->addStretch(1);
    row->addWidget(saveButton);
    row->addWidget(exportButton);

    // activated fires only on a user choice. The setCurrentIndex() in setSpan() therefore does not
    // loop back into onSpanChosen().
    connect(spanBox_, qOverload<int>(&QComboBox::activated), this, &TrendWindow::onSpanChosen);
    connect(followButton_, &QPushButton::clicked, plots_, &TrendPlots::follow);
    connect(lockButton_, &QPushButton::toggled, plots_, &TrendPlots::setYLocked);
    connect(saveButton, &QPushButton::clicked, this, &TrendWindow::askSavePlot);
    connect(exportButton, &QPushButton::clicked, this, &TrendWindow::askExportSpan);
    // No button: the toolbar keeps the width it had; Ctrl+O or a dropped file.
    auto* openAction = new QAction(tr("Open recording…"), this);
    openAction->setObjectName(QStringLiteral("openRecordingAction"));
    openAction->setShortcut(QKeySequence::Open);
    // Added to the widget itself, the action's Ctrl+O shortcut works without any menu or button.
    addAction(openAction);
    connect(openAction, &QAction::triggered, this, &TrendWindow::askOpenRecording);
    return bar;
}

QWidget* TrendWindow::buildCursors(QWidget* bar) {
    cursors_ = new Cursors(*plots_, session_.history());
    cursorsButton_ = new QPushButton(tr("C&ursors"), bar);
    cursorsButton_->setObjectName(QStringLiteral("cursorsButton"));
    cursorsButton_->setCheckable(true);
    cursorsButton_->setToolTip(
        tr("Two cursors to measure between (C): drag them, or move the selected one with ← and → by a cycle, with "
           "Shift by a tenth of the view; A and B select one"));
    cursorReadout_ = new QLabel(bar);
    cursorReadout_->setObjectName(QStringLiteral("cursorReadout"));
    cursorReadout_->setVisible(false);
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_C), this);
    // C works only while focus is inside this window, so other windows keep the key.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The key clicks the button, so showing and hiding always take one path: toggled, then
    // Cursors::setShown, then shownChanged, then onCursorsShown().
    connect(shortcut, &QShortcut::activated, cursorsButton_, &QPushButton::click);
    connect(cursorsButton_, &QPushButton::toggled, cursors_, &Cursors::setShown);
    connect(cursors_, &Cursors::shownChanged, this, &TrendWindow::onCursorsShown);
    connect(cursors_, &Cursors::moved, this, &TrendWindow::onCursorsMoved);
    return cursorsButton_;
}

QWidget* TrendWindow::buildStatisticsBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* clearButton = new QPushButton(tr("Clear stat&istics"), bar);
    clearButton->setObjectName(QStringLiteral("clearStatisticsButton"));
    clearButton->setToolTip(tr("Start the statistics afresh; the plotted history stays"));
    auto* copyButton = new QPushButton(tr("&Copy"), bar);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    copyButton->setToolTip(tr("Copy the table as tab-separated text"));
    statisticsModeBox_ = new QComboBox(bar);
    statisticsModeBox_->setObjectName(QStringLiteral("statisticsModeBox"));
    statisticsModeBox_->addItem(tr("Whole run"), static_cast<int>(StatisticsMode::WholeRun));
    statisticsModeBox_->addItem(tr("Between cursors"), static_cast<int>(StatisticsMode::BetweenCursors));
    // No label: the window's narrowest width is this row's.
    statisticsModeBox_->setToolTip(tr("What the table covers: the whole run, or the cycles between the two cursors"));
    statisticsModeBox_->setAccessibleName(tr("Statistics over"));
    row->addWidget(statisticsModeBox_);
    row->addWidget(clearButton);
    row->addWidget(copyButton);
    // Its buttons keep their size where no recording bar takes the rest of
    // the row (a recording window has none).
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(clearButton, &QPushButton::clicked, this, &TrendWindow::clearStatistics);
    connect(copyButton, &QPushButton::clicked, this, &TrendWindow::copyStatistics);
    // The index is turned into a mode through the item data, not by position.
    connect(statisticsModeBox_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        setStatisticsMode(static_cast<StatisticsMode>(statisticsModeBox_->itemData(index).toInt()));
    });
    return bar;
}

// The cycle itself is not read. Only a redraw is requested, and the throttle decides when redraw()
// runs.
void TrendWindow::cycleAdded(const record::Cycle& /*cycle*/) {
    // Hidden, the window draws nothing; showing it brings it up to date.
    if (isVisible()) throttle_->request();
}

void TrendWindow::redraw() {
    plots_->refresh();
    refreshTable();
    recordingBar_->refresh();
}

void TrendWindow::setSpan(TimeSpan span) {
    // Setting the index in code emits no activated signal, so the plots are told directly;
    // TrendPlots::setSpan also resumes following.
    spanBox_->setCurrentIndex(spanBox_->findData(static_cast<int>(span)));
    plots_->setSpan(span);
}

TimeSpan TrendWindow::span() const { return plots_->span(); }

void TrendWindow::onSpanChosen(int index) { plots_->setSpan(static_cast<TimeSpan>(spanBox_->itemData(index).toInt())); }

// Follow is clickable only while the view has been let go of the newest cycles.
void TrendWindow::onFollowingChanged(bool following) { followButton_->setEnabled(!following); }

void TrendWindow::onLegendCircuit(int circuit) {
    // A second click on the selected circuit's entry lets go of it.
    selectCircuit(circuit == plots_->selectedCircuit() ? 0 : circuit);
}

void TrendWindow::selectCircuit(int circuit) {
    plots_->selectCircuit(circuit);
    table_->selectCircuit(circuit);
}

bool TrendWindow::savePlot(const QString& path, QString& error) {
    // The check comes before anything is written, so the recording's file is never overwritten.
    if (session_.isRecordingTo(path.toStdString())) {
        error = QString::fromStdString(record::Session::recordingInUseMessage(path.toStdString()));
        return false;
    }
    // The suffix is compared without case: "run.PDF" is written as PDF, while "run.png", "run.txt"
    // or "run" are written as PNG.
    const bool pdf = QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
    const QString title = plotTitle(plots_->visibleWindow(), QString::fromStdString(info_.link));
    if (!plots_->saveWithTitle(path, title, pdf)) {
        error = tr("The plot could not be written to %1.").arg(path);
        return false;
    }
    return true;
}

void TrendWindow::askSavePlot() {
    const QString pngFilter = tr("PNG image (*.png)");
    const QString pdfFilter = tr("PDF document (*.pdf)");
    QString filter = pngFilter;
    // The suggested name is stamped with the local date and time to the second.
    const QString suggested =
        QStringLiteral("trends-%1.png").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = QFileDialog::getSaveFileName(this, tr("Save plot"), suggested,
                                                pngFilter + QStringLiteral(";;") + pdfFilter, &filter);
    if (path.isEmpty()) return;
    // A suffix is added only when none was typed, and it follows the chosen filter: "run" with the
    // PDF filter becomes "run.pdf".
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == pdfFilter ? QStringLiteral(".pdf") : QStringLiteral(".png");
    QString error;
    if (!savePlot(path, error)) QMessageBox::warning(this, windowTitle(), error);
}

bool TrendWindow::exportVisibleSpan(const QString& path, record::ExistingFile existing, QString& error) {
    if (session_.isRecordingTo(path.toStdString())) {
        error = QString::fromStdString(record::Session::recordingInUseMessage(path.toStdString()));
        return false;
    }
    // `error` takes exportSpan's reason whether or not the export was written.
    std::string why;
    const bool written = exportSpan(path.toStdString(), existing, info_, session_.history(), session_.calibrations(),
                                    plots_->visibleWindow(), why);
    error = QString::fromStdString(why);
    return written;
}

void TrendWindow::askExportSpan() {
    const std::optional<ChosenCsvFile> file =
        askCsvFile(this, tr("Export visible span"), QStringLiteral("currentsense-span"));
    // No file: the dialog was cancelled.
    if (!file) return;
    QString error;
    if (!exportVisibleSpan(file->path, file->existing, error)) QMessageBox::warning(this, windowTitle(), error);
}

void TrendWindow::addEvent(const TrendEvent& event) {
    // Every event gets a list row, and only marked ones also get a line on the plots. Unlike
    // cycleAdded(), the redraw is requested even while the window is hidden.
    if (event.marked) marks_->add(event);
    events_->add(event);
    throttle_->request();
}

void TrendWindow::copyStatistics() { QApplication::clipboard()->setText(table_->tabSeparatedText()); }

void TrendWindow::clearStatistics() {
    // The table is refreshed at once instead of waiting for the next cycle. The history the plots
    // draw is left as it is.
    session_.clearStatistics();
    refreshTable();
}

TrendWindow::StatisticsMode TrendWindow::statisticsMode() const {
    return static_cast<StatisticsMode>(statisticsModeBox_->currentData().toInt());
}

void TrendWindow::setStatisticsMode(StatisticsMode mode) {
    // The box is set first because refreshTable() and onCursorsMoved() read the mode back from it.
    statisticsModeBox_->setCurrentIndex(statisticsModeBox_->findData(static_cast<int>(mode)));
    // A range needs its cursors; shown, they refresh the table themselves.
    if (mode == StatisticsMode::BetweenCursors && !cursors_->shown()) {
        cursorsButton_->setChecked(true);
    } else {
        refreshTable();
    }
    // The other mode's widest texts would keep their columns wide.
    table_->remeasureColumns();
    emit statisticsModeChanged();
}

void TrendWindow::refreshTable() {
    // The row count before the refresh decides below whether the splitter has to refit the table.
    const int rows = table_->rowCount();
    if (statisticsMode() == StatisticsMode::WholeRun) {
        table_->refresh(session_.statistics());
    } else {
        const record::History& history = session_.history();
        // The range figures are folded from the history only in range mode, which keeps whole-run
        // mode free of that cost.
        ranges_.update(history);
        const std::size_t first = cursors_->firstIndex();
        const std::size_t end = cursors_->endIndex();
        // The cursors give a half-open range, and over() takes the last index: first 10 and end 15
        // cover cycles 10 to 14. When first is not below end, the table gets empty figures.
        table_->refresh(first < end ? ranges_.over(history, first, end - 1) : record::RangeFigures{});
    }
    if (table_->rowCount() != rows) plotsAndTable_->fit();
}

void TrendWindow::onCursorsMoved() {
    // The readout follows every move, but the table is refreshed only while it shows the range.
    cursorReadout_->setText(cursors_->readout());
    if (statisticsMode() == StatisticsMode::BetweenCursors) refreshTable();
}

void TrendWindow::onCursorsShown(bool shown) {
    // This keeps the button's checked state right when the cursors are shown or hidden some other
    // way than the button.
    cursorsButton_->setChecked(shown);
    cursorReadout_->setVisible(shown);
    // Without cursors there is no range: back to the run's figures.
    if (!shown && statisticsMode() == StatisticsMode::BetweenCursors) setStatisticsMode(StatisticsMode::WholeRun);
}

void TrendWindow::restoreSettings() {
    const WindowSettings settings = WindowSettings::load();
    // With no saved geometry, the resize() from the constructor stands.
    if (!settings.geometry.isEmpty()) restoreGeometry(settings.geometry);
    plotsAndTable_->restoreChosen(settings.splitter);
    setSpan(settings.span);
}

// chosenState() holds only a share the user chose, never one the table fitting set.
void TrendWindow::saveSettings() const { WindowSettings{saveGeometry(), plotsAndTable_->chosenState(), span()}.save(); }

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Laid out by now.
    plotsAndTable_->start();
    shownOnce_ = true;
    // This catches up on the cycles that cycleAdded() skipped while the window was hidden.
    redraw();
}

void TrendWindow::closeEvent(QCloseEvent* event) {
    saveSettings();
    QWidget::closeEvent(event);
}

namespace {

// The local .csv files among what is dragged.
std::vector<std::string> droppedRecordings(const QMimeData* data) {
    std::vector<std::string> paths;
    // Null mime data yields an empty list.
    if (data == nullptr) return paths;
    for (const QUrl& url : data->urls()) {
        // Only local files ending in .csv count, in any case ("A.CSV" too); remote URLs and other
        // files are dropped.
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    return paths;
}

}  // namespace

void TrendWindow::dragEnterEvent(QDragEnterEvent* event) {
    // When nothing dragged is a local .csv, the drop is not offered.
    if (!droppedRecordings(event->mimeData()).empty()) event->acceptProposedAction();
}

void TrendWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = droppedRecordings(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    // All the .csv paths go to one openRecording() call, and the rest of the drop is ignored.
    openRecording(paths, this);
}

void TrendWindow::askOpenRecording() {
    std::vector<std::string> paths;
    // Several files may be chosen at once. Cancelling returns an empty list, which opens nothing.
    for (const QString& path : QFileDialog::getOpenFileNames(this, tr("Open recording"), QString(),
                                                             tr("Recordings (*.csv);;All files (*)"))) {
        paths.push_back(path.toStdString());
    }
    if (!paths.empty()) openRecording(paths, this);
}

}  // namespace trends
