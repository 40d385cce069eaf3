/*
 * Draws top views of circuit-board parts with a QPainter in pixel coordinates. Each drawing
 * function sets its own pen and brush (and font, for text) before painting, so calls can come in
 * any order, but the painter keeps whatever the last call set. Later calls paint over earlier
 * ones, so a board is drawn before its parts. The IC drawers share two helpers: drawLeadRow spaces
 * leads evenly along one side of a rectangle, and drawPackageBody then paints the body over the
 * leads' inner ends and marks pin 1 with a dot in the top-left corner.
 */
#include "pcb_parts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace asset_maker::pcb {
namespace {

// A square counts as horizontal, so square packages get their leads on the top and bottom.
bool isHorizontal(const QRectF& r) { return r.width() >= r.height(); }

// Places n leads evenly along one side of a package body.
void drawLeadRow(QPainter& p, const QRectF& body, int n, Side side) {
    // With no leads the painter's pen and brush are left untouched.
    if (n <= 0) return;
    const bool alongX = side == Side::Top || side == Side::Bottom;
    const qreal span = alongX ? body.width() : body.height();
    const qreal pitch = span / n;
    // Each lead is half a pitch wide, leaving an equal gap, but never thinner than 1 px. For
    // example, a 20 px side with 4 leads gives a pitch of 5 and leads 2.5 wide.
    const qreal leadWidth = std::max(1.0, pitch * 0.5);
    const qreal leadLength = 3.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kTin);
    for (int i = 0; i < n; ++i) {
        // Centres sit half a pitch in from the start of each slot. In the 20 px, 4-lead case they
        // are at 2.5, 7.5, 12.5 and 17.5 from the body's left or top.
        const qreal centre = (alongX ? body.left() : body.top()) + pitch * (i + 0.5);
        QRectF lead;
        // Each lead is 3 px long and starts at the body edge, pointing outward.
        switch (side) {
            case Side::Top:
                lead = {centre - leadWidth / 2, body.top() - leadLength, leadWidth, leadLength};
                break;
            case Side::Bottom:
                lead = {centre - leadWidth / 2, body.bottom(), leadWidth, leadLength};
                break;
            case Side::Left:
                lead = {body.left() - leadLength, centre - leadWidth / 2, leadLength, leadWidth};
                break;
            case Side::Right:
                lead = {body.right(), centre - leadWidth / 2, leadLength, leadWidth};
                break;
        }
        p.drawRect(lead);
    }
}

void drawPackageBody(QPainter& p, const QRectF& body) {
    p.setPen(QPen(QColor(70, 70, 74), 1.0));
    p.setBrush(kIcBody);
    p.drawRoundedRect(body, 1.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 92, 96));
    // The dot is 18% of the body's shorter side, at least 1.5 px. A 10×20 body gets a 1.8 px dot,
    // inset 1.5 px from the top-left corner where the first row begins.
    const qreal dot = std::max(1.5, std::min(body.width(), body.height()) * 0.18);
    p.drawEllipse(QRectF(body.left() + 1.5, body.top() + 1.5, dot, dot));
}

}  // namespace

void drawBoard(QPainter& p, const QRectF& outline, qreal cornerRadius) {
    p.setPen(QPen(QColor(8, 64, 34), 1.5));
    p.setBrush(kMask);
    p.drawRoundedRect(outline, cornerRadius, cornerRadius);
}

void drawMountingHole(QPainter& p, QPointF centre) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawEllipse(centre, 8.0, 8.0);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(centre, 5.0, 5.0);
}

void drawTrace(QPainter& p, const QPolygonF& path, qreal width) {
    p.setPen(QPen(kMaskOverCopper, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(path);
}

void drawUsbConnector(QPainter& p, const QRectF& shell) {
    p.setPen(QPen(QColor(120, 122, 126), 1.0));
    p.setBrush(QColor(184, 186, 190));
    p.drawRect(shell);
    // Pressed ribs on the metal shell.
    p.setPen(QPen(QColor(150, 152, 156), 1.0));
    // Ribs are 6 px apart, starting 5 px in and stopping more than 3 px before the right wall. A
    // 30 px wide shell gets ribs at 5, 11, 17 and 23.
    for (qreal x = shell.left() + 5; x < shell.right() - 3; x += 6)
        p.drawLine(QPointF(x, shell.top() + 3), QPointF(x, shell.bottom() - 3));
    p.setPen(Qt::NoPen);
    p.setBrush(kTin);
    // Two 3×5 tabs sit just outside the left and right walls, near the bottom.
    p.drawRect(QRectF(shell.left() - 3, shell.bottom() - 6, 3, 5));
    p.drawRect(QRectF(shell.right(), shell.bottom() - 6, 3, 5));
}

void drawIc(QPainter& p, const QRectF& body, int firstRow, int secondRow) {
    // The long sides carry the leads, so the rows go on top and bottom or on left and right,
    // depending on the body's shape.
    if (isHorizontal(body)) {
        drawLeadRow(p, body, firstRow, Side::Top);
        drawLeadRow(p, body, secondRow, Side::Bottom);
    } else {
        drawLeadRow(p, body, firstRow, Side::Left);
        drawLeadRow(p, body, secondRow, Side::Right);
    }
    // The body is painted last so its outline covers the lead roots.
    drawPackageBody(p, body);
}

void drawQuadIc(QPainter& p, const QRectF& body, int padsPerSide) {
    // Pads are spaced along a rectangle shrunk by 2 px per side. Each 3 px pad then sticks out 1
    // px past the body, and the body painted afterwards hides its inner 2 px.
    const QRectF inner = body.adjusted(2, 2, -2, -2);
    for (Side s : {Side::Top, Side::Bottom, Side::Left, Side::Right}) drawLeadRow(p, inner, padsPerSide, s);
    drawPackageBody(p, body);
}

void drawChip(QPainter& p, const QRectF& part, const QColor& body) {
    p.setPen(Qt::NoPen);
    p.setBrush(kTin);
    p.drawRect(part);
    // Each terminal takes 22% of the long side. A 20×10 part has 4.4 px tin ends and an 11.2 px
    // body band, painted over the full tin rectangle.
    const qreal end = (isHorizontal(part) ? part.width() : part.height()) * 0.22;
    p.setBrush(body);
    if (isHorizontal(part))
        p.drawRect(part.adjusted(end, 0, -end, 0));
    else
        p.drawRect(part.adjusted(0, end, 0, -end));
}

void drawCrystal(QPainter& p, const QRectF& can) {
    p.setPen(QPen(QColor(130, 132, 136), 1.0));
    p.setBrush(QColor(200, 202, 206));
    // A radius of half the shorter side makes both short ends fully round.
    const qreal r = std::min(can.width(), can.height()) / 2;
    p.drawRoundedRect(can, r, r);
}

void drawLed(QPainter& p, const QRectF& part) {
    drawChip(p, part, QColor(230, 236, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 70));
    // The lens radius follows the height alone, whatever the part's orientation.
    p.drawEllipse(part.center(), part.height() * 0.3, part.height() * 0.3);
}

void drawScrewTerminal(QPainter& p, const QRectF& block, int ways, Side entry) {
    p.setPen(QPen(QColor(20, 50, 110), 1.0));
    p.setBrush(QColor(44, 96, 180));
    p.drawRect(block);
    const bool stacked = entry == Side::Left || entry == Side::Right;  // ways run top to bottom
    // Each way gets an equal cell along the block's length. A stacked block 30 px high with 3 ways
    // has 10 px cells, screw radius 3.2 and centres at 5, 15 and 25.
    const qreal cell = (stacked ? block.height() : block.width()) / ways;
    const qreal radius = cell * 0.32;
    for (int i = 0; i < ways; ++i) {
        const qreal along = cell * (i + 0.5);
        // Screw head on the inner part of the block, wire opening on the entry side.
        QPointF screw;
        QRectF opening;
        // Depth is the block's size across the ways. The screw centre sits 38% of it in from the
        // side opposite the entry, and the opening is 22% deep on the entry side and 56% of a cell
        // wide, centred on the way.
        const qreal depth = stacked ? block.width() : block.height();
        switch (entry) {
            case Side::Left:
                screw = {block.right() - depth * 0.38, block.top() + along};
                opening = {block.left(), block.top() + along - cell * 0.28, depth * 0.22, cell * 0.56};
                break;
            case Side::Right:
                screw = {block.left() + depth * 0.38, block.top() + along};
                opening = {block.right() - depth * 0.22, block.top() + along - cell * 0.28, depth * 0.22, cell * 0.56};
                break;
            case Side::Top:
                screw = {block.left() + along, block.bottom() - depth * 0.38};
                opening = {block.left() + along - cell * 0.28, block.top(), cell * 0.56, depth * 0.22};
                break;
            case Side::Bottom:
                screw = {block.left() + along, block.top() + depth * 0.38};
                opening = {block.left() + along - cell * 0.28, block.bottom() - depth * 0.22, cell * 0.56,
                           depth * 0.22};
                break;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(16, 30, 60));
        p.drawRect(opening);
        p.setPen(QPen(QColor(110, 112, 116), 1.0));
        p.setBrush(QColor(205, 207, 210));
        p.drawEllipse(screw, radius, radius);
        p.setPen(QPen(QColor(90, 92, 96), 1.5));
        // A diagonal stroke across the head, from lower left to upper right, shows the screw slot.
        p.drawLine(screw + QPointF(-radius * 0.7, radius * 0.7), screw + QPointF(radius * 0.7, -radius * 0.7));
    }
}

void drawPinHeader(QPainter& p, QPointF firstPin, int columns, int rows, qreal pitch) {
    // firstPin is the centre of the top-left post, so the housing reaches half a pitch beyond the
    // outer posts. At pitch 10, 2 columns by 3 rows give a 20×30 housing.
    const QRectF housing(firstPin.x() - pitch / 2, firstPin.y() - pitch / 2, pitch * columns, pitch * rows);
    p.setPen(QPen(QColor(10, 10, 10), 1.0));
    p.setBrush(QColor(28, 28, 30));
    p.drawRect(housing);
    // Posts are square, 34% of the pitch on a side.
    const qreal post = pitch * 0.34;
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QPointF centre = firstPin + QPointF(c * pitch, r * pitch);
            p.drawRect(QRectF(centre.x() - post / 2, centre.y() - post / 2, post, post));
        }
}

void drawSilkText(QPainter& p, QPointF anchor, const QString& text, int pixelSize, bool bold, Qt::Alignment align) {
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetricsF metrics(font);
    // The box is measured here because the anchor is placed by hand below, not by drawText.
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    QPointF topLeft = anchor;
    // Without a horizontal or vertical flag the anchor stays the top-left corner. With
    // AlignHCenter|AlignBottom, a 40×12 box anchored at (100,50) gets its top left at (80,38).
    if (align & Qt::AlignHCenter)
        topLeft.rx() -= size.width() / 2;
    else if (align & Qt::AlignRight)
        topLeft.rx() -= size.width();
    if (align & Qt::AlignVCenter)
        topLeft.ry() -= size.height() / 2;
    else if (align & Qt::AlignBottom)
        topLeft.ry() -= size.height();
    p.setFont(font);
    p.setPen(kSilk);
    // The box is exactly the text's size, so left/top drawing puts the text where the offsets
    // above chose.
    p.drawText(QRectF(topLeft, size), Qt::AlignLeft | Qt::AlignTop, text);
}

void drawSilkOutline(QPainter& p, const QRectF& frame) {
    p.setPen(QPen(kSilk, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
}

}  // namespace asset_maker::pcb
