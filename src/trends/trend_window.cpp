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
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <utility>

#include "record/session.h"
#include "trends/figure_texts.h"
#include "trends/recording_bar.h"
#include "trends/recording_load.h"
#include "trends/redraw_throttle.h"
#include "trends/span_export.h"
#include "trends/statistics_table.h"
#include "trends/trend_plots.h"
#include "trends/window_settings.h"

namespace trends {

TrendWindow::TrendWindow(record::Session& session, record::RecordingInfo info, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), info_(std::move(info)) {
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(QStringLiteral("Trends — currentsense"));
    throttle_ = new RedrawThrottle(
        kRedrawIntervalMs, [this] { redraw(); }, this);
    plots_ = new TrendPlots(session_.history(), this);
    table_ = new StatisticsTable(this);
    recordingBar_ = new RecordingBar(session_, info_, this);

    // The user shares the height between plots and table; the table
    // scrolls when given less than its rows need.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("plotsAndTable"));
    splitter_->addWidget(plots_);
    splitter_->addWidget(table_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setChildrenCollapsible(false);
    plots_->setMinimumHeight(plots_->heightForPlotsOf(kMinimumPlotHeight));
    table_->setMinimumHeight(table_->heightForRows(1));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildToolbar());
    layout->addWidget(splitter_, 1);
    // The run's events, under the table once there is one.
    events_ = new EventList(this);
    layout->addWidget(events_);
    // The table's buttons share the bottom row with the recording's: the
    // height goes to plots and table.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buildStatisticsBar());
    bottom->addWidget(recordingBar_, 1);
    layout->addLayout(bottom);

    connect(plots_, &TrendPlots::followingChanged, this, &TrendWindow::onFollowingChanged);
    connect(plots_, &TrendPlots::circuitClicked, this, &TrendWindow::onLegendCircuit);
    connect(table_, &StatisticsTable::circuitSelected, plots_, &TrendPlots::selectCircuit);
    connect(table_, &StatisticsTable::copyRequested, this, &TrendWindow::copyStatistics);

    setAcceptDrops(true);
    resize(1000, 700);
    restoreSettings();
    setKeyboardOrder();
    redraw();
}

TrendWindow::~TrendWindow() {
    if (shownOnce_ && settingsKept_) saveSettings();
}

// Top to bottom, left to right, whatever order the controls were made in.
void TrendWindow::setKeyboardOrder() {
    // clang-format off
    const char* const names[] = {"spanBox",         "followButton",          "lockButton", "savePlotButton",
                                 "exportButton",    "trendPlots",            "statisticsTable",
                                 "clearStatisticsButton", "copyButton",      "recordButton", "stopButton"};
    // clang-format on
    QWidget* previous = nullptr;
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
    for (TimeSpan span : kTimeSpans) spanBox_->addItem(tr(spanLabel(span)), static_cast<int>(span));
    auto* spanLabelWidget = new QLabel(tr("&Span:"), bar);
    spanLabelWidget->setBuddy(spanBox_);

    followButton_ = new QPushButton(tr("&Follow"), bar);
    followButton_->setObjectName(QStringLiteral("followButton"));
    followButton_->setToolTip(tr("Show the newest cycles again (Home, or double-click the plot)"));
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
    row->addStretch(1);
    row->addWidget(saveButton);
    row->addWidget(exportButton);

    connect(spanBox_, qOverload<int>(&QComboBox::activated), this, &TrendWindow::onSpanChosen);
    connect(followButton_, &QPushButton::clicked, plots_, &TrendPlots::follow);
    connect(lockButton_, &QPushButton::toggled, plots_, &TrendPlots::setYLocked);
    connect(saveButton, &QPushButton::clicked, this, &TrendWindow::askSavePlot);
    connect(exportButton, &QPushButton::clicked, this, &TrendWindow::askExportSpan);
    // No button: the toolbar keeps the width it had; Ctrl+O or a dropped file.
    auto* openAction = new QAction(tr("Open recording…"), this);
    openAction->setObjectName(QStringLiteral("openRecordingAction"));
    openAction->setShortcut(QKeySequence::Open);
    addAction(openAction);
    connect(openAction, &QAction::triggered, this, &TrendWindow::askOpenRecording);
    return bar;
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
    row->addWidget(clearButton);
    row->addWidget(copyButton);
    connect(clearButton, &QPushButton::clicked, this, &TrendWindow::clearStatistics);
    connect(copyButton, &QPushButton::clicked, this, &TrendWindow::copyStatistics);
    return bar;
}

void TrendWindow::cycleAdded(const record::Cycle& /*cycle*/) {
    // Hidden, the window draws nothing; showing it brings it up to date.
    if (isVisible()) throttle_->request();
}

void TrendWindow::redraw() {
    plots_->refresh();
    table_->refresh(session_.statistics());
    recordingBar_->refresh();
}

void TrendWindow::setSpan(TimeSpan span) {
    spanBox_->setCurrentIndex(spanBox_->findData(static_cast<int>(span)));
    plots_->setSpan(span);
}

TimeSpan TrendWindow::span() const { return plots_->span(); }

void TrendWindow::onSpanChosen(int index) { plots_->setSpan(static_cast<TimeSpan>(spanBox_->itemData(index).toInt())); }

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
    if (session_.isRecordingTo(path.toStdString())) {
        error = QString::fromStdString(record::Session::recordingInUseMessage(path.toStdString()));
        return false;
    }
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
    const QString suggested =
        QStringLiteral("trends-%1.png").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = QFileDialog::getSaveFileName(this, tr("Save plot"), suggested,
                                                pngFilter + QStringLiteral(";;") + pdfFilter, &filter);
    if (path.isEmpty()) return;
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
    std::string why;
    const bool written = exportSpan(path.toStdString(), existing, info_, session_.history(), session_.calibrations(),
                                    plots_->visibleWindow(), why);
    error = QString::fromStdString(why);
    return written;
}

void TrendWindow::askExportSpan() {
    const std::optional<ChosenCsvFile> file =
        askCsvFile(this, tr("Export visible span"), QStringLiteral("currentsense-span"));
    if (!file) return;
    QString error;
    if (!exportVisibleSpan(file->path, file->existing, error)) QMessageBox::warning(this, windowTitle(), error);
}

void TrendWindow::addEvent(const TrendEvent& event) {
    if (event.marked) {
        marks_.push_back(markEvent(*plots_, event));
        if (marks_.size() > static_cast<std::size_t>(EventList::kRowsKept)) {
            for (QCPAbstractItem* item : marks_.front()) plots_->removeItem(item);
            marks_.pop_front();
        }
    }
    events_->add(event);
    throttle_->request();
}

void TrendWindow::copyStatistics() { QApplication::clipboard()->setText(table_->tabSeparatedText()); }

void TrendWindow::clearStatistics() {
    session_.clearStatistics();
    table_->refresh(session_.statistics());
}

void TrendWindow::restoreSettings() {
    const WindowSettings settings = WindowSettings::load();
    if (!settings.geometry.isEmpty()) restoreGeometry(settings.geometry);
    splitterRestored_ = !settings.splitter.isEmpty() && splitter_->restoreState(settings.splitter);
    setSpan(settings.span);
}

void TrendWindow::saveSettings() const { WindowSettings{saveGeometry(), splitter_->saveState(), span()}.save(); }

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_ && !splitterRestored_) {
        // Laid out by now: the plots get their default height, the table
        // what is left.
        const int plots = plots_->heightForPlotsOf(kDefaultPlotHeight);
        const int total = splitter_->height() - splitter_->handleWidth();
        splitter_->setSizes({plots, std::max(table_->minimumHeight(), total - plots)});
    }
    shownOnce_ = true;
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
    if (data == nullptr) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    return paths;
}

}  // namespace

void TrendWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedRecordings(event->mimeData()).empty()) event->acceptProposedAction();
}

void TrendWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = droppedRecordings(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    openRecording(paths, this);
}

void TrendWindow::askOpenRecording() {
    std::vector<std::string> paths;
    for (const QString& path : QFileDialog::getOpenFileNames(this, tr("Open recording"), QString(),
                                                             tr("Recordings (*.csv);;All files (*)"))) {
        paths.push_back(path.toStdString());
    }
    if (!paths.empty()) openRecording(paths, this);
}

}  // namespace trends
