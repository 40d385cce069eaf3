#include "trends/event_marks.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "trends/trend_plots.h"

namespace trends {
namespace {

QString timeText(double utcSeconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(utcSeconds * 1000 + 0.5), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ"));
}

}  // namespace

std::vector<QCPAbstractItem*> markEvent(TrendPlots& plots, const TrendEvent& event) {
    std::vector<QCPAbstractItem*> items;
    const QPen pen(QColor(200, 0, 0), 1, Qt::DashLine);
    for (Quantity q : {Quantity::Current, Quantity::Voltage}) {
        QCPAxisRect* rect = plots.rectFor(q);
        auto* line = new QCPItemStraightLine(&plots);
        line->setClipAxisRect(rect);
        line->setPen(pen);
        for (QCPItemPosition* p : {line->point1, line->point2}) {
            p->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
            p->setAxisRect(rect);
        }
        line->point1->setCoords(event.utcSeconds, 0);
        line->point2->setCoords(event.utcSeconds, 1);
        items.push_back(line);
    }
    QCPAxisRect* top = plots.rectFor(Quantity::Current);
    auto* label = new QCPItemText(&plots);
    label->setClipAxisRect(top);
    label->position->setAxes(top->axis(QCPAxis::atBottom), top->axis(QCPAxis::atLeft));
    label->position->setAxisRect(top);
    label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    label->position->setCoords(event.utcSeconds, 0.02);
    label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setColor(QColor(200, 0, 0));
    label->setText(event.name);
    items.push_back(label);
    return items;
}

EventList::EventList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendEvents"));
    table_ = new QTableWidget(0, 4, this);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Time (UTC)"), QStringLiteral("Event"), QStringLiteral("Circuit"), QStringLiteral("Value")});
    table_->horizontalHeader()->setStretchLastSection(true);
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
    if (table_->rowCount() == kRowsKept) table_->removeRow(0);
    const int r = table_->rowCount();
    table_->insertRow(r);
    const QString cells[] = {timeText(event.utcSeconds), event.name,
                             event.circuit > 0 ? QString::number(event.circuit) : QString(), event.value};
    for (int c = 0; c < 4; ++c) table_->setItem(r, c, new QTableWidgetItem(cells[c]));
    table_->scrollToBottom();
    setVisible(true);
}

int EventList::count() const { return table_->rowCount(); }

QString EventList::text() const {
    QString text;
    for (int r = 0; r < table_->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table_->columnCount(); ++c) cells << table_->item(r, c)->text();
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void EventList::copy() const { QApplication::clipboard()->setText(text()); }

}  // namespace trends
