/*
 * EventMarks draws each event as a dashed line through both axis rects and a name label at the top
 * of the currents' rect, keeping the last `kept` marks in a deque and removing the oldest's items
 * once the count is exceeded. At each plot layout, layOutLabels sorts the labels by pixel and
 * packs them greedily into kLabelRows rows, hiding those with no room or outside the view. The
 * event filter answers tooltip events on the plots with the names near the pointer. EventList is a
 * separate four-column table of the last kRowsKept events that copies its rows as tab-separated
 * text.
 */
#include "trends/event_marks.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "trends/trend_plots.h"

namespace trends {
namespace {

const QColor kMarkColour(200, 0, 0);

// Rounds to whole milliseconds, so 12.3456 s becomes 12346 ms and shows ".346"; the text is UTC
// with a trailing Z whatever the machine's zone.
QString timeText(double utcSeconds) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(utcSeconds * 1000.0), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ"));
}

}  // namespace

// With the plots as QObject parent, the marks go when the plots do.
EventMarks::EventMarks(TrendPlots& plots, std::size_t kept) : QObject(&plots), plots_(plots), kept_(kept) {
    // After the axis rects have their places, before anything is drawn.
    connect(&plots_, &QCustomPlot::afterLayout, this, &EventMarks::layOutLabels);
    // Tooltip events on the plots reach eventFilter first.
    plots_.installEventFilter(this);
}

void EventMarks::add(const TrendEvent& event) {
    Mark mark;
    mark.utcSeconds = event.utcSeconds;
    const QPen pen(kMarkColour, 1, Qt::DashLine);
    // One line per axis rect, both kept in mark.lines so that trimming removes both.
    for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
        QCPAxisRect* rect = plots_.rectFor(q);
        auto* line = new QCPItemStraightLine(&plots_);
        line->setClipAxisRect(rect);
        line->setPen(pen);
        for (QCPItemPosition* p : {line->point1, line->point2}) {
            p->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            // y as a ratio of the axis rect, so 0 and 1 span its full height whatever the value
            // range; x stays in time so the line moves with the view.
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
            p->setAxisRect(rect);
        }
        line->point1->setCoords(event.utcSeconds, 0);
        line->point2->setCoords(event.utcSeconds, 1);
        mark.lines.push_back(line);
    }
    QCPAxisRect* top = plots_.rectFor(Quantity::Current);
    mark.label = new QCPItemText(&plots_);
    mark.label->setClipAxisRect(top);
    mark.label->position->setAxes(top->axis(QCPAxis::atBottom), top->axis(QCPAxis::atLeft));
    mark.label->position->setAxisRect(top);
    // x on the time axis, y in pixels: the layout chooses the row.
    mark.label->position->setTypeY(QCPItemPosition::ptAbsolute);
    // The pixel y set here is replaced by layOutLabels at the next layout.
    mark.label->position->setCoords(event.utcSeconds, 0);
    mark.label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    mark.label->setPadding(QMargins(2, 0, 2, 0));
    mark.label->setColor(kMarkColour);
    // Readable where it crosses the lines of other events and the traces.
    mark.label->setBrush(QColor(255, 255, 255, 220));
    mark.label->setText(event.name);
    marks_.push_back(std::move(mark));
    // One past `kept`, the oldest mark's items are removed from the plot; with `kept` of 0 no mark
    // survives its own add.
    if (marks_.size() > kept_) {
        for (QCPAbstractItem* item : marks_.front().lines) plots_.removeItem(item);
        plots_.removeItem(marks_.front().label);
        marks_.pop_front();
    }
}

void EventMarks::layOutLabels() {
    // Also keeps marks_.front() below from being read on an empty deque.
    if (marks_.empty()) return;
    QCPAxisRect* top = plots_.rectFor(Quantity::Current);
    QCPAxis* time = top->axis(QCPAxis::atBottom);
    // One row pitch for all labels, from the first label's font.
    const int lineHeight = QFontMetrics(marks_.front().label->font()).height();
    // The plot's edges as the time axis maps to them (the newest cycle, at
    // the end of a followed view, is at `right`).
    const double left = top->left();
    const double right = top->left() + top->width();
    // Left to right, whatever order the events came in.
    std::vector<std::pair<double, Mark*>> byPixel;
    byPixel.reserve(marks_.size());
    for (Mark& mark : marks_) byPixel.emplace_back(time->coordToPixel(mark.utcSeconds), &mark);
    // Stable, so events at the same pixel keep the order they were added in.
    std::stable_sort(byPixel.begin(), byPixel.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double rowEnds[kLabelRows];
    // Each entry is where its row's last placed label ends plus a one-pixel gap; starting far left
    // leaves every row free.
    std::fill(std::begin(rowEnds), std::end(rowEnds), -1e9);
    for (const auto& [x, mark] : byPixel) {
        QCPItemText* label = mark->label;
        const QMargins padding = label->padding();
        const double width =
            QFontMetrics(label->font()).horizontalAdvance(label->text()) + padding.left() + padding.right();
        // Right of its line; left of it where the plot ends first, as it
        // does for the newest events while the view follows.
        const bool leftOfLine = x + width > right && x - width >= left;
        const double from = leftOfLine ? x - width : x;
        int row = 0;
        while (row < kLabelRows && rowEnds[row] > from) ++row;
        const bool inView = x >= left && x <= right;
        label->setVisible(inView && row < kLabelRows);
        // A hidden label reserves no room, so a later one may take that row.
        if (!label->visible()) continue;
        rowEnds[row] = from + width + 1;
        label->setPositionAlignment((leftOfLine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        // y in pixels: 2 below the rect's top plus one line per row; top 30, line height 14, row 2
        // gives 30 + 2 + 28 = 60.
        label->position->setCoords(mark->utcSeconds, top->top() + 2 + row * lineHeight);
    }
}

QStringList EventMarks::namesNear(double x) const {
    QCPAxis* time = plots_.rectFor(Quantity::Current)->axis(QCPAxis::atBottom);
    QStringList names;
    for (const Mark& mark : marks_) {
        // Measured in pixels on the currents' time axis, so the reach stays kHoverPixels at any
        // zoom; marks_ order makes the names oldest first.
        if (std::abs(time->coordToPixel(mark.utcSeconds) - x) <= kHoverPixels) names << mark.label->text();
    }
    return names;
}

bool EventMarks::eventFilter(QObject* watched, QEvent* event) {
    // Anything other than a tooltip on the plots gets the default handling.
    if (watched != &plots_ || event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QStringList names = namesNear(help->pos().x());
    // Away from every line the plots' own tooltip, if any, has its turn.
    if (names.isEmpty()) return QObject::eventFilter(watched, event);
    // Gone as soon as the pointer leaves the lines' column.
    const QRect column(help->pos().x() - kHoverPixels, 0, 2 * kHoverPixels + 1, plots_.height());
    QToolTip::showText(help->globalPos(), names.join(QLatin1Char('\n')), &plots_, column);
    // Consumed, so the plots do not show a tooltip of their own over this one.
    return true;
}

EventList::EventList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendEvents"));
    table_ = new QTableWidget(0, 4, this);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Time (UTC)"), QStringLiteral("Event"), QStringLiteral("Circuit"), QStringLiteral("Value")});
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(false);
    for (int column : {0, 2, 3}) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    // A capture's path keeps its folder's start and its file name.
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setWordWrap(false);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMaximumHeight(120);
    auto* copyButton = new QPushButton(QStringLiteral("Copy"), this);
    copyButton->setObjectName(QStringLiteral("copyEvents"));
    connect(copyButton, &QPushButton::clicked, this, &EventList::copy);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(copyButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    layout->addLayout(row);
    setVisible(false);  // until the first event
}

void EventList::add(const TrendEvent& event) {
    // A full table drops its oldest row first, so the count stays at kRowsKept.
    if (table_->rowCount() == kRowsKept) table_->removeRow(0);
    const int r = table_->rowCount();
    table_->insertRow(r);
    const QString cells[] = {timeText(event.utcSeconds), event.name,
                             event.circuit > 0 ? QString::number(event.circuit) : QString(), event.value};
    for (int c = 0; c < 4; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // The tooltip holds the whole text of a cell elided in the middle.
        item->setToolTip(cells[c]);
        table_->setItem(r, c, item);
    }
    table_->scrollToBottom();
    setVisible(true);
}

int EventList::count() const { return table_->rowCount(); }

QString EventList::text() const {
    QString text;
    for (int r = 0; r < table_->rowCount(); ++r) {
        QStringList cells;
        // add fills all four cells of every row, so item() returns a cell here.
        for (int c = 0; c < table_->columnCount(); ++c) cells << table_->item(r, c)->text();
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void EventList::copy() const { QApplication::clipboard()->setText(text()); }

}  // namespace trends
