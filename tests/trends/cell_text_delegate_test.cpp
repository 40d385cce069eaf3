#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "measure/circuits.h"
#include "trends/cell_text_delegate.h"
#include "trends/figure_texts.h"

namespace {

// A table of the figures' kinds of text (signs, units, separators, a name
// with a swatch, one too wide for its cell, one the font cannot show), one
// row selected and a cell with a background of its own, painted with the
// given delegate.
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
            if (row == 3 && column == 1) item->setBackground(QColor(255, 220, 120));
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

// A column widens to each new figure's width, measured from the kept
// glyphs: the same width the font's metrics give, to the pixel.
TEST(CellTextDelegate, AFiguresWidthIsTheFontMetricsOwn) {
    trends::CellTextDelegate kept;
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    QStringList texts = {QStringLiteral("—"), QStringLiteral("1234 · 7 missed"), QStringLiteral("AVAVAV Wo To 11.1 fi"),
                         QStringLiteral("\u4E2D\u6587 σ")};
    for (double v = -19.75; v < 20.0; v += 0.8137) {
        texts << trends::levelText(v, measure::Pattern::ThreeDecimals, measure::Unit::Amperes)
              << trends::levelText(v * 3.1, measure::Pattern::TwoDecimals, measure::Unit::Volts)
              << trends::spreadText(std::abs(v) / 7.0, measure::Pattern::ThreeDecimals, measure::Unit::Volts)
              << trends::chargeText(v / 13.0) << trends::energyText(v * 11.0)
              << trends::durationText(std::abs(v) * 5000.0);
    }
    for (const QString& text : texts)
        EXPECT_EQ(kept.textAdvance(font, text), metrics.horizontalAdvance(text)) << text.toStdString();
}

}  // namespace
