#pragma once

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>
#include <tuple>

namespace panel {

// The application's style, with one difference: a text box's background and
// frame are drawn once per look (size, colours, focus, pixel ratio) into a
// pixmap and copied from it after. The readouts repaint a dozen times a cycle
// with a new text, and the style strokes their rounded frame afresh each
// time: most of what such a repaint costs, for the same pixels.
//
// A box whose widget paints opaquely (Qt::WA_OpaquePaintEvent) stands on the
// window's colour: its rounded corners are filled with it, so that every
// pixel is the box's and nothing beneath it repaints with it.
class CachedBoxStyle : public QProxyStyle {
public:
    CachedBoxStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // How many looks were drawn rather than copied (for tests).
    int looksDrawn() const { return looksDrawn_; }

    // Everything the style reads to draw a box's background and frame.
    struct Look {
        int width, height;
        qreal pixelRatio;
        uint state;
        int lineWidth, midLineWidth;
        QRgb base, window, highlight;
        int direction;
        bool opaque;
        auto tie() const {
            return std::tie(width, height, pixelRatio, state, lineWidth, midLineWidth, base, window, highlight,
                            direction, opaque);
        }
        bool operator==(const Look& o) const { return tie() == o.tie(); }
    };

private:
    // A few looks per box at most (colours, focus): many more means sizes
    // that keep changing, and the oldest are let go.
    static constexpr int kLooksKept = 256;
    mutable QHash<Look, QPixmap> looks_;
    mutable int looksDrawn_ = 0;
};

size_t qHash(const CachedBoxStyle::Look& look, size_t seed = 0);

// One style for all the readouts of the program, owned by the application.
CachedBoxStyle* cachedBoxStyle();

}  // namespace panel
