/*
 * Paints a top view of a circuit board with QPainter onto a fixed light grey canvas, using the pcb
 * drawing helpers. makeBoardPicture fixes the layering: board, traces, vias, mounting holes,
 * channels, small parts and markings, so each later part covers the copper under it. All geometry
 * is in pixels in constant tables (six channels, the converter, the USB parts, the vias) and the
 * trace routes repeat those same numbers, so moving a part means moving its trace ends and vias as
 * well.
 */
#include "board_picture.h"

#include "pcb_parts.h"

#include <QPainter>

namespace asset_maker {
namespace {

using pcb::Side;

// Much larger than the board; everything outside the outline stays background.
constexpr QSize kCanvas{768, 1056};
const QColor kBackground{192, 192, 192};
const QRectF kOutline{4.5, 7.5, 332.0, 279.0};

// One current-sense channel: load terminal, sense resistor, amplifier and markings.
struct Channel {
    QRectF terminal;
    // The side the terminal's wires come in from, passed on to drawScrewTerminal.
    Side entry;
    QRectF shunt;
    QRectF amplifier;  // empty for the channel the converter reads directly
    // Lead counts for the amplifier's two rows, handed to drawIc; 0 where the channel has no
    // amplifier.
    int leadsA;
    int leadsB;
    QPointF labelAt;  // top centre of the VOUTn / part-name pair
    // Latin-1 texts; an empty part gives no second label line.
    const char* vout;
    const char* part;
    const char* terminalName;
    QPointF terminalNameAt;
};

// clang-format off
const Channel kChannels[] = {
    {{6, 38, 20, 34}, Side::Left, {36, 44, 22, 9}, {74, 42, 12, 8}, 3, 2, {80, 56}, "VOUT1", "QZA4470KVT4", "J1", {16, 74}},
    {{6, 148, 20, 34}, Side::Left, {36, 154, 22, 9}, {74, 153, 10, 10}, 3, 3, {79, 168}, "VOUT2", "QZA4480WNP6", "J2", {16, 184}},
    {{64, 262, 34, 20}, Side::Bottom, {76, 224, 9, 20}, {98, 224, 10, 10}, 3, 3, {86, 194}, "VOUT3", "QZB558WNP6", "J3", {58, 272}},
    {{242, 262, 34, 20}, Side::Bottom, {254, 224, 9, 20}, {226, 224, 10, 10}, 3, 3, {256, 194}, "VOUT4", "QZB592XRWNP6", "J4", {284, 272}},
    {{314, 148, 20, 34}, Side::Right, {282, 154, 22, 9}, {254, 154, 12, 8}, 3, 2, {262, 168}, "VOUT5", "QZD3320VT4", "J5", {324, 184}},
    {{314, 38, 20, 34}, Side::Right, {282, 44, 22, 9}, {}, 0, 0, {284, 58}, "VOUT6", "", "J6", {324, 74}},
};
// clang-format on

const QRectF kAdc{178, 96, 64, 18};
// Starts at y 0, above the outline's top edge at 7.5, so the connector hangs over the board edge.
const QRectF kUsbShell{150, 0, 38, 28};
const QRectF kUsbController{204, 36, 22, 22};

// Centre of the converter's n-th lead along a row (14 a side).
qreal adcLead(int n) { return kAdc.left() + kAdc.width() / 14 * (n + 0.5); }

// Where the load current leaves the top copper for the inner layers.
// clang-format off
const QPointF kVias[] = {{64, 48.5},  {40, 63.5},   {64, 158.5},  {40, 173.5},  {80.5, 219.5}, {89.5, 250},
                         {258.5, 219.5}, {250.5, 250}, {276, 158.5}, {306, 173.5}, {276, 48.5}, {306, 63.5},
                         {140, 72},   {150, 118},   {148, 158},   {116, 190},   {220, 140},    {244, 128}};
// clang-format on

void drawChannel(QPainter& p, const Channel& c) {
    // Parts first, then the silkscreen text, so labels stay on top.
    pcb::drawScrewTerminal(p, c.terminal, 2, c.entry);
    pcb::drawChip(p, c.shunt, QColor(30, 30, 32));
    if (!c.amplifier.isEmpty()) pcb::drawIc(p, c.amplifier, c.leadsA, c.leadsB);
    pcb::drawSilkText(p, c.labelAt, QString::fromLatin1(c.vout), 8, true, Qt::AlignHCenter | Qt::AlignTop);
    // Only the channel without an amplifier has an empty part name, so it shows just its VOUT
    // label.
    if (*c.part)
        pcb::drawSilkText(p, c.labelAt + QPointF(0, 9), QString::fromLatin1(c.part), 7, false,
                          Qt::AlignHCenter | Qt::AlignTop);
    // Centred on its point, unlike the VOUT pair, which hangs down from its top centre.
    pcb::drawSilkText(p, c.terminalNameAt, QString::fromLatin1(c.terminalName), 7, true, Qt::AlignCenter);
}

// Drawn before the vias and parts so that pads and bodies cover the trace ends.
void drawTraces(QPainter& p) {
    // Load current: terminal to shunt to via, and the return pin to its via.
    const QList<QPolygonF> power{
        {{26, 46.5}, {36, 48.5}},     {{58, 48.5}, {64, 48.5}},       {{26, 63.5}, {40, 63.5}},
        {{26, 156.5}, {36, 158.5}},   {{58, 158.5}, {64, 158.5}},     {{26, 173.5}, {40, 173.5}},
        {{72.5, 262}, {80.5, 244}},   {{80.5, 224}, {80.5, 219.5}},   {{89.5, 262}, {89.5, 250}},
        {{267.5, 262}, {258.5, 244}}, {{258.5, 224}, {258.5, 219.5}}, {{250.5, 262}, {250.5, 250}},
        {{314, 156.5}, {304, 158.5}}, {{282, 158.5}, {276, 158.5}},   {{314, 173.5}, {306, 173.5}},
        {{314, 46.5}, {304, 48.5}},   {{282, 48.5}, {276, 48.5}},     {{314, 63.5}, {306, 63.5}},
    };
    // Each path is one straight segment whose ends meet a terminal edge, a shunt edge or a via:
    // for channel 1 the terminal ends at x 26 and the shunt spans x 36 to 58, giving 26 to 36 and
    // then 58 to the via at 64.
    for (const QPolygonF& path : power) pcb::drawTrace(p, path, 3.5);
    // Amplifier outputs, and both ends of the last shunt, to the converter inputs.
    const qreal top = kAdc.top() - 3;
    // Three pixels past the converter body: with kAdc at y 96 to 114, top is 93 and bottom 117,
    // where the leads end.
    const qreal bottom = kAdc.bottom() + 3;
    // Each route starts at an amplifier output, or for the channel without one at its shunt's two
    // ends, and ends on the converter lead adcLead picks; adcLead(1) is 178 + 64 / 14 × 1.5 ≈
    // 184.9.
    const QList<QPolygonF> senseLines{
        {{86, 44}, {112, 44}, {140, 72}, {adcLead(1), 72}, {adcLead(1), top}},
        {{84, 158}, {110, 158}, {150, 118}, {adcLead(0), 118}, {adcLead(0), bottom}},
        {{106.3, 221}, {106.3, 219}, {116, 209}, {116, 190}, {148, 158}, {adcLead(1), 158}, {adcLead(1), bottom}},
        {{227.7, 221}, {227.7, 219}, {220, 211}, {220, 140}, {adcLead(10), 134}, {adcLead(10), bottom}},
        {{256, 151}, {256, 140}, {244, 128}, {adcLead(11), 128}, {adcLead(11), bottom}},
        {{276, 48.5}, {270, 48.5}, {adcLead(13), 78.8}, {adcLead(13), top}},
        {{302, 44}, {302, 38}, {262, 38}, {adcLead(12), 64.9}, {adcLead(12), top}},
    };
    for (const QPolygonF& path : senseLines) pcb::drawTrace(p, path, 1.5);
    // Serial bus between the converter and the USB controller, and the USB pair.
    for (int i = 0; i < 4; ++i) {
        // Leads 4 to 7 carry the bus; each trace leaves the converter's top, steps 7 to the right
        // between y 84 and 77, and ends on the controller's bottom edge at y 58 (36 + 22).
        const qreal x = adcLead(4 + i);
        pcb::drawTrace(p, QPolygonF{{x, top}, {x, 84}, {x + 7, 77}, {x + 7, kUsbController.bottom()}}, 1.2);
    }
    // The USB pair runs from the bottom of the connector shell at y 28 down and across to the
    // controller's left edge at x 204.
    pcb::drawTrace(p, QPolygonF{{166, 28}, {166, 44}, {kUsbController.left(), 44}}, 1.2);
    pcb::drawTrace(p, QPolygonF{{171, 28}, {171, 48}, {kUsbController.left(), 48}}, 1.2);
}

// A gold pad of radius 2.2 with a dark hole of 0.9; NoPen leaves both circles without an outline.
void drawVias(QPainter& p) {
    for (QPointF v : kVias) {
        p.setPen(Qt::NoPen);
        p.setBrush(pcb::kGold);
        p.drawEllipse(v, 2.2, 2.2);
        p.setBrush(QColor(20, 40, 26));
        p.drawEllipse(v, 0.9, 0.9);
    }
}

void drawSmallParts(QPainter& p) {
    const QColor capacitor(184, 146, 98);
    const QColor resistor(30, 30, 32);
    // The 7 × 4 chips lie across, the 4 × 7 ones upright.
    const QRectF caps[] = {{92, 34, 7, 4},   {76, 142, 7, 4},  {112, 236, 4, 7}, {220, 236, 4, 7},
                           {268, 146, 7, 4}, {170, 123, 7, 4}, {248, 116, 7, 4}, {192, 78, 7, 4}};
    for (const QRectF& r : caps) pcb::drawChip(p, r, capacitor);
    const QRectF resistors[] = {{240, 156, 7, 4}, {240, 162, 7, 4}, {102, 246, 7, 4}, {228, 246, 7, 4}};
    for (const QRectF& r : resistors) pcb::drawChip(p, r, resistor);
}

// Each label sits just beside its part with the matching alignment, so longer text grows away from
// the part.
void drawUsbCorner(QPainter& p) {
    pcb::drawUsbConnector(p, kUsbShell);
    pcb::drawSilkText(p, {146, 16}, QStringLiteral("USB"), 8, true, Qt::AlignRight | Qt::AlignVCenter);
    pcb::drawQuadIc(p, kUsbController, 8);
    pcb::drawSilkText(p, {kUsbController.left() - 4, 54}, QStringLiteral("U8"), 7, true,
                      Qt::AlignRight | Qt::AlignVCenter);
    pcb::drawCrystal(p, {232, 27, 16, 7});
    pcb::drawSilkText(p, {252, 30.5}, QStringLiteral("Y1"), 7, true, Qt::AlignLeft | Qt::AlignVCenter);
    pcb::drawLed(p, {124, 36, 10, 5});
    pcb::drawSilkText(p, {120, 38.5}, QStringLiteral("PWR"), 7, true, Qt::AlignRight | Qt::AlignVCenter);
}

void drawConverter(QPainter& p) {
    // 14 leads a side is the count adcLead divides the width by, which the trace ends rely on.
    pcb::drawIc(p, kAdc, 14, 14);
    pcb::drawSilkText(p, {kAdc.right() + 5, kAdc.center().y()}, QStringLiteral("QZE5590-1KJR"), 7, false,
                      Qt::AlignLeft | Qt::AlignVCenter);
    pcb::drawSilkText(p, {kAdc.left() - 2, kAdc.top() - 4}, QStringLiteral("U7"), 7, true,
                      Qt::AlignRight | Qt::AlignBottom);
}

// The gain of the QZB558 channel is set by two 2 x 3 headers next to it.
void drawGainJumpers(QPainter& p) {
    // Pin spacing in pixels; the silkscreen box around each 2 × 3 header keeps 5.5 pixels from the
    // outer pin centres, so it is pitch + 11 wide and 2 × pitch + 11 tall, 18 × 25.
    const qreal pitch = 7.0;
    const QPointF jp2(132, 227);
    const QPointF jp1(160, 227);
    pcb::drawPinHeader(p, jp2, 2, 3, pitch);
    pcb::drawPinHeader(p, jp1, 2, 3, pitch);
    for (const QPointF& first : {jp2, jp1})
        pcb::drawSilkOutline(p, QRectF(first - QPointF(5.5, 5.5), QSizeF(pitch + 11, pitch * 2 + 11)));
    // Offset 3.5, half the pitch, centres the name over the two columns, 7 above the first row.
    pcb::drawSilkText(p, jp2 + QPointF(3.5, -7), QStringLiteral("JP2"), 7, true, Qt::AlignHCenter | Qt::AlignBottom);
    pcb::drawSilkText(p, jp1 + QPointF(3.5, -7), QStringLiteral("JP1"), 7, true, Qt::AlignHCenter | Qt::AlignBottom);
    // Offsets 0, 7 and 14 put the row names level with the three pin rows, to the right of JP1.
    pcb::drawSilkText(p, jp1 + QPointF(13, 0), QStringLiteral("GND"), 6, false, Qt::AlignLeft | Qt::AlignVCenter);
    pcb::drawSilkText(p, jp1 + QPointF(13, 7), QStringLiteral("FLT"), 6, false, Qt::AlignLeft | Qt::AlignVCenter);
    pcb::drawSilkText(p, jp1 + QPointF(13, 14), QStringLiteral("FB"), 6, false, Qt::AlignLeft | Qt::AlignVCenter);
}

void drawBoardName(QPainter& p) {
    // The title and the subtitle 20 pixels lower share x 104 as their centre.
    pcb::drawSilkText(p, {104, 84}, QStringLiteral("EVK21B"), 17, true, Qt::AlignHCenter | Qt::AlignTop);
    pcb::drawSilkText(p, {104, 104}, QStringLiteral("CURRENT SENSE EVALUATION KIT"), 7, false,
                      Qt::AlignHCenter | Qt::AlignTop);
}

}  // namespace

QImage makeBoardPicture() {
    // RGB32 has no alpha channel, so the picture is fully opaque.
    QImage image(kCanvas, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter p(&image);
    // The geometry uses fractional coordinates, which antialiasing renders smoothly.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    pcb::drawBoard(p, kOutline, 12.0);
    drawTraces(p);
    drawVias(p);
    // Holes go on after the traces and vias and before the parts.
    for (QPointF hole : {QPointF{18, 21}, QPointF{323, 21}, QPointF{18, 273}, QPointF{323, 273}})
        pcb::drawMountingHole(p, hole);
    for (const Channel& c : kChannels) drawChannel(p, c);
    drawSmallParts(p);
    drawUsbCorner(p);
    drawConverter(p);
    drawGainJumpers(p);
    drawBoardName(p);
    return image;
}

}  // namespace asset_maker
