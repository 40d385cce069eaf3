#include "panel/picture_box.h"

#include <QPainter>
#include <QPen>

#include "panel/twips.h"

namespace panel {

PictureBox::PictureBox(QWidget* parent, bool bordered) : QFrame(parent) {
    if (bordered) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }
    setAutoFillBackground(true);
    // A picture box is a stop of the Tab order, and clicking it focuses it.
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fitDrawingToBox();
}

// A hidden box gets its resize event only when first shown, but may be drawn
// on before that: size the layer from the geometry whenever it is needed.
void PictureBox::fitDrawingToBox() {
    if (drawing_.size() == contentsRect().size()) return;
    QImage resized(contentsRect().size(), QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    if (!drawing_.isNull()) {
        QPainter p(&resized);
        p.drawImage(0, 0, drawing_);
    }
    drawing_ = resized;
}

void PictureBox::clearDrawing() {
    fitDrawingToBox();
    drawing_.fill(Qt::transparent);
    update();
}

void PictureBox::drawRectTwips(int left, int top, int right, int bottom, QColor colour, int penPixels) {
    fitDrawingToBox();
    QPainter p(&drawing_);
    p.setPen(QPen(colour, penPixels, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(px(left), px(top)), QPoint(px(right), px(bottom))));
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect inner = contentsRect();
    p.setClipRect(inner);
    if (!picture_.isNull()) p.drawPixmap(inner.topLeft(), picture_);
    p.drawImage(inner.topLeft(), drawing_);
}

}  // namespace panel
