#pragma once

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

class QPainter;

// Top-view drawings of the parts found on a small evaluation board, in pixels.
namespace asset_maker::pcb {

inline const QColor kMask{18, 104, 58};  // solder mask over bare laminate
inline const QColor kMaskOverCopper{36, 134, 76};
inline const QColor kSilk{242, 242, 236};
inline const QColor kGold{214, 176, 82};
inline const QColor kTin{196, 198, 200};
inline const QColor kIcBody{34, 34, 36};

enum class Side { Left, Right, Top, Bottom };

void drawBoard(QPainter& p, const QRectF& outline, qreal cornerRadius);
void drawMountingHole(QPainter& p, QPointF centre);
void drawTrace(QPainter& p, const QPolygonF& path, qreal width);
void drawUsbConnector(QPainter& p, const QRectF& shell);

// A leaded package seen from above. Leads sit on the two long sides: firstRow on the
// top (or left) side, secondRow on the opposite one; pin 1 is marked with a dot.
void drawIc(QPainter& p, const QRectF& body, int firstRow, int secondRow);
// A leadless package with pads on all four sides.
void drawQuadIc(QPainter& p, const QRectF& body, int padsPerSide);
// A two-terminal chip part; the terminals are on the short ends.
void drawChip(QPainter& p, const QRectF& part, const QColor& body);
void drawCrystal(QPainter& p, const QRectF& can);
void drawLed(QPainter& p, const QRectF& part);
// Terminal block whose wire openings face the board edge named by entry.
void drawScrewTerminal(QPainter& p, const QRectF& block, int ways, Side entry);
void drawPinHeader(QPainter& p, QPointF firstPin, int columns, int rows, qreal pitch);

// Silkscreen text; anchor is the point named by align on the text's box.
void drawSilkText(QPainter& p, QPointF anchor, const QString& text, int pixelSize, bool bold, Qt::Alignment align);
void drawSilkOutline(QPainter& p, const QRectF& frame);

}  // namespace asset_maker::pcb
