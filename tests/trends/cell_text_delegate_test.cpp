#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

#include "measure/circuits.h"
#include "trends/cell_text_delegate.h"
#include "trends/figure_texts.h"

namespace {

// A table of the figures' kinds of text (signs, units, separators, a name
// with a swatch, one too wide for its cell, one the font cannot show), one
// row selected, painted with the given delegate.
QImage paintTable(QAbstractItemDelegate* delegate) {
    QTableWidget table(4, 5);
    table.setItemDelegate(delegate);
    table.setAlternatingRowColors(true);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.resize(640, 200);
    const QStringList texts = {
        trends::levelText(-0.012345, measure::Pattern::ThreeDecimals, measure::Unit::Amperes),
        trends::levelText(12.75, measure::Pattern::TwoDecimals, measure::Unit::Volts),
        trends::spreadText(0.0004, measure::Pattern::ThreeDecimals, measure::Unit::Amperes),
        trends::chargeText(0.123456),
        trends::energyText(1.5),
        trends::durationText(3725),
        QStringLiteral("1234 · 7 missed"),
        QStringLiteral("—"),
        QStringLiteral("AVAVAV Wo To 11.1 fi"),
        QStringLiteral("a text far wider than the cell it has to fit in"),
        QStringLiteral("\u4E2D\u6587 σ"),
    };
    int n = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            auto* item = new QTableWidgetItem(texts[n++ % texts.size()]);
            const Qt::Alignment across[] = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignHCenter};
            item->setTextAlignment(across[(row + column) % 3] | Qt::AlignVCenter);
            if (row == 0 && column == 0) item->setData(Qt::DecorationRole, QColor(Qt::red));
            table.setItem(row, column, item);
        }
    }
    table.setColumnWidth(3, 60);
    table.selectRow(2);
    return table.grab().toImage();
}

// Drawn from kept glyphs, the cells look as the usual delegate draws them:
// the same pixels, for every kind of text it draws itself and those it
// hands back.
TEST(CellTextDelegate, CellsLookAsTheUsualDelegateDrawsThem) {
    QStyledItemDelegate usual;
    trends::CellTextDelegate kept;
    const QImage want = paintTable(&usual);
    const QImage got = paintTable(&kept);
    ASSERT_EQ(got.size(), want.size());
    int differing = 0;
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) differing += got.pixel(x, y) != want.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
