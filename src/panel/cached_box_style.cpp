/*
 * Draws line edits' background and frame with the application's own style, but caches each result
 * as a pixmap. drawPrimitive sends other elements, and boxes a pixmap copy could not reproduce,
 * straight to the base style. For the rest it builds a Look key with lookOf, draws into a fresh
 * pixmap on a miss, and copies that pixmap into place. The cache and the draw counter are mutable
 * state shared by every widget that uses the one instance cachedBoxStyle hands out.
 */
#include "panel/cached_box_style.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionFrame>

namespace panel {

namespace {

CachedBoxStyle::Look lookOf(const QStyleOptionFrame& frame, qreal pixelRatio, bool opaque) {
    const QPalette& p = frame.palette;
    // Only these five state bits enter the key, so a change in any other bit reuses the pixmap
    // already drawn.
    const QStyle::State drawn = frame.state & (QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_ReadOnly |
                                               QStyle::State_Sunken | QStyle::State_MouseOver);
    return {frame.rect.width(),
            frame.rect.height(),
            pixelRatio,
            static_cast<uint>(drawn),
            frame.lineWidth,
            frame.midLineWidth,
            p.base().color().rgba(),
            p.window().color().rgba(),
            p.highlight().color().rgba(),
            static_cast<int>(frame.direction),
            opaque};
}

// Only a plain box on a painter that does no more than move it: a scaled
// paint, or a textured base, is drawn as the style draws it.
bool cacheable(const QStyleOptionFrame& frame, const QPainter* painter) {
    // A 200 by 24 box (4800 pixels) passes the size test; a 600 by 600 box (360000, above 262144)
    // is drawn by the style every time.
    return painter->transform().type() <= QTransform::TxTranslate && frame.palette.base().style() == Qt::SolidPattern &&
           frame.rect.isValid() && frame.rect.width() * frame.rect.height() <= 512 * 512;
}

}  // namespace

CachedBoxStyle::CachedBoxStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void CachedBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_PanelLineEdit || frame == nullptr) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool opaque = widget != nullptr && widget->testAttribute(Qt::WA_OpaquePaintEvent);
    if (!cacheable(*frame, painter)) {
        // The window colour goes in first so that an opaque box's corners match what the cached
        // path fills them with.
        if (opaque) painter->fillRect(frame->rect, frame->palette.window());
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // At ratio 2, a 100 by 20 box gets a 200 by 40 pixmap, which is shown back at 100 by 20
    // logical pixels.
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
    const Look key = lookOf(*frame, ratio, opaque);
    auto found = looks_.constFind(key);
    if (found == looks_.constEnd()) {
        QPixmap look(frame->rect.size() * ratio);
        look.setDevicePixelRatio(ratio);
        look.fill(opaque ? frame->palette.window().color() : QColor(Qt::transparent));
        // The box is drawn at the origin so that one pixmap serves it wherever it sits.
        QStyleOptionFrame atOrigin = *frame;
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        QPainter p(&look);
        QProxyStyle::drawPrimitive(element, &atOrigin, &p, widget);
        p.end();
        // Once 256 looks are held, the whole cache is emptied, and every look is drawn anew on its
        // next use.
        if (looks_.size() >= kLooksKept) looks_.clear();
        found = looks_.insert(key, look);
        ++looksDrawn_;
    }
    painter->drawPixmap(frame->rect.topLeft(), *found);
}

// The style is made on first use and parented to the application, which deletes it; the QPointer
// then reads null, and a later call makes a new one.
CachedBoxStyle* cachedBoxStyle() {
    static QPointer<CachedBoxStyle> style;
    if (style.isNull()) {
        style = new CachedBoxStyle;
        style->setParent(qApp);
    }
    return style;
}

// This hashes exactly the fields operator== compares, so equal looks hash alike, as QHash
// requires.
size_t qHash(const CachedBoxStyle::Look& look, size_t seed) {
    return qHashMulti(seed, look.width, look.height, look.pixelRatio, look.state, look.lineWidth, look.midLineWidth,
                      look.base, look.window, look.highlight, look.direction, look.opaque);
}

}  // namespace panel
