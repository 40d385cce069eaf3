#include "jumper_picture.h"

#include <QFont>
#include <QPainter>

namespace asset_maker {
namespace {

// Pin places are kept in twips (15 to a pixel) because the window places the red
// boxes that must enclose them in twips.
constexpr double kPixelsPerTwip = 1.0 / 15.0;
constexpr double px(double twips) { return twips * kPixelsPerTwip; }

constexpr double kJp2Columns[] = {px(750), px(1275)};
constexpr double kJp1Columns[] = {px(2450), px(3000)};
constexpr double kRows[] = {px(1910), px(2450), px(2985)};
constexpr double kPin = px(360);
constexpr const char* kRowNames[] = {"GND", "FLOAT", "FB"};

// Margin between the pins and the header outline; the outline stays inside the red
// box's inner edge so it remains visible while a box is drawn.
constexpr double kOutlineMargin = 2.5;

const QColor kInk{0, 0, 0};
const QColor kHeaderBlue{0, 0, 128};

QFont labelFont(int pixelSize) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QRectF headerOutline(const double (&columns)[2]) {
    const double half = kPin / 2 + kOutlineMargin;
    return QRectF(QPointF(columns[0] - half, kRows[0] - half), QPointF(columns[1] + half, kRows[2] + half));
}

void drawPin(QPainter& p, QPointF centre, bool square) {
    const QRectF outer(centre.x() - kPin / 2, centre.y() - kPin / 2, kPin, kPin);
    p.setPen(QPen(kInk, 2.0));
    p.setBrush(Qt::NoBrush);
    if (square)
        p.drawRect(outer.adjusted(1, 1, -1, -1));
    else
        p.drawEllipse(outer.adjusted(1, 1, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const double post = kPin * 0.36;
    p.drawRect(QRectF(centre.x() - post / 2, centre.y() - post / 2, post, post));
}

void drawHeader(QPainter& p, const double (&columns)[2], const QString& name, const QString& pinName) {
    const QRectF outline = headerOutline(columns);
    p.setPen(QPen(kHeaderBlue, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) drawPin(p, {columns[c], kRows[r]}, r == 0 && c == 0);
    // Name over pin name, kept above the reach of a red box's pen at the GND row.
    p.setPen(kInk);
    p.setFont(labelFont(13));
    p.drawText(QRectF(outline.left(), 62, outline.width(), 16), Qt::AlignCenter, name);
    p.drawText(QRectF(outline.left(), 78, outline.width(), 16), Qt::AlignCenter, pinName);
}

void drawRowNames(QPainter& p, const QRectF& jp2, const QRectF& jp1) {
    const double textLeft = jp1.right() + 30;
    p.setFont(labelFont(12));
    for (int r = 0; r < 3; ++r) {
        p.setPen(QPen(kInk, 1.0));
        p.drawLine(QPointF(jp2.right(), kRows[r]), QPointF(jp1.left(), kRows[r]));
        p.drawLine(QPointF(jp1.right(), kRows[r]), QPointF(textLeft - 4, kRows[r]));
        p.drawText(QRectF(textLeft, kRows[r] - 8, 80, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(kRowNames[r]));
    }
}

}  // namespace

QImage makeJumperPicture() {
    QImage image(336, 239, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawHeader(p, kJp2Columns, QStringLiteral("JP2"), QStringLiteral("A2"));
    drawHeader(p, kJp1Columns, QStringLiteral("JP1"), QStringLiteral("A4"));
    drawRowNames(p, headerOutline(kJp2Columns), headerOutline(kJp1Columns));
    return image;
}

}  // namespace asset_maker
