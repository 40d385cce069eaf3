#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <algorithm>
#include <memory>

#include "panel/cached_box_style.h"

namespace {

struct Look {
    QSize size;
    QColor base;
    bool focus;
    qreal pixelRatio;
    qreal scale;  // of the painter: a scaled paint is drawn as the style draws it
};

QStyleOptionFrame boxOption(const Look& look) {
    QStyleOptionFrame option;
    option.rect = QRect(QPoint(7, 5), look.size);
    option.lineWidth = 1;
    option.state = QStyle::State_Enabled | QStyle::State_Sunken;
    if (look.focus) option.state |= QStyle::State_HasFocus;
    option.palette = QApplication::palette();
    option.palette.setColor(QPalette::Base, look.base);
    return option;
}

// The box drawn by `style` over a background of every shade, so that a
// frame blended wrongly over what lies beneath shows (no style: the
// background alone).
QImage paintBox(const QStyle* style, const Look& look, const QWidget* widget = nullptr) {
    const QSize size = (look.size + QSize(14, 10)) * look.scale;
    QImage image(size * look.pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.pixelRatio);
    QPainter painter(&image);
    QLinearGradient shades(0, 0, size.width(), size.height());
    shades.setColorAt(0, QColor(250, 240, 30));
    shades.setColorAt(1, QColor(10, 60, 200));
    painter.fillRect(QRect(QPoint(0, 0), size), shades);
    painter.scale(look.scale, look.scale);
    const QStyleOptionFrame option = boxOption(look);
    if (style != nullptr) style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, widget);
    return image;
}

int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// Copied from its pixmap, a box looks as the style draws it (but for the
// rounding of blending the frame's smoothed edge in two goes), whatever its
// colour, focus, pixel ratio or the painter's scale.
TEST(CachedBoxStyle, ABoxLooksAsTheStyleDrawsIt) {
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QApplication::style()->name()));
    panel::CachedBoxStyle cached;
    const Look looks[] = {
        {{150, 40}, Qt::black, false, 1.0, 1.0},
        {{150, 40}, Qt::black, true, 1.0, 1.0},
        {{61, 23}, QColor(255, 255, 0), false, 2.0, 1.0},
        {{61, 23}, QColor(255, 0, 0), true, 1.0, 1.5},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(QStringLiteral("%1x%2 focus %3 ratio %4 scale %5")
                         .arg(look.size.width())
                         .arg(look.size.height())
                         .arg(look.focus)
                         .arg(look.pixelRatio)
                         .arg(look.scale)
                         .toStdString());
        const QImage want = paintBox(plain.get(), look);
        const QImage got = paintBox(&cached, look);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_LE(largestDifference(got, want), 2);
        EXPECT_GT(largestDifference(want, paintBox(nullptr, look)), 100) << "the style drew a box";
    }
}

// A box that paints opaquely is the style's box on the window's colour: no
// pixel of what lay beneath is left, cached or not.
TEST(CachedBoxStyle, AnOpaqueBoxStandsOnTheWindowsColour) {
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QApplication::style()->name()));
    panel::CachedBoxStyle cached;
    QWidget opaque;
    opaque.setAttribute(Qt::WA_OpaquePaintEvent);
    for (const Look& look : {Look{{150, 40}, Qt::black, false, 1.0, 1.0}, Look{{61, 23}, Qt::black, true, 1.0, 1.5}}) {
        SCOPED_TRACE(look.scale);
        QImage want = paintBox(nullptr, look);
        {
            QPainter painter(&want);
            painter.scale(look.scale, look.scale);
            const QStyleOptionFrame option = boxOption(look);
            painter.fillRect(option.rect, option.palette.window());
            plain->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter);
        }
        EXPECT_LE(largestDifference(paintBox(&cached, look, &opaque), want), 2);
        EXPECT_GT(largestDifference(paintBox(&cached, look), want), 100) << "the corners show what lies beneath";
    }
}

// Each look is drawn once; a new colour, focus or size is a new look, and a
// scaled paint is not kept.
TEST(CachedBoxStyle, EachLookIsDrawnOnce) {
    panel::CachedBoxStyle cached;
    const auto drawnAfter = [&](const Look& look) {
        paintBox(&cached, look);
        return cached.looksDrawn();
    };
    EXPECT_EQ(drawnAfter({{150, 40}, Qt::black, false, 1.0, 1.0}), 1);
    EXPECT_EQ(drawnAfter({{150, 40}, Qt::black, false, 1.0, 1.0}), 1);
    EXPECT_EQ(drawnAfter({{150, 40}, Qt::red, false, 1.0, 1.0}), 2);
    EXPECT_EQ(drawnAfter({{150, 40}, Qt::black, true, 1.0, 1.0}), 3);
    EXPECT_EQ(drawnAfter({{151, 40}, Qt::black, false, 1.0, 1.0}), 4);
    EXPECT_EQ(drawnAfter({{150, 40}, Qt::black, false, 1.0, 1.5}), 4);
    EXPECT_EQ(drawnAfter({{150, 40}, Qt::red, false, 1.0, 1.0}), 4);
}

}  // namespace
