#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>

namespace panel {

// A framed box that shows a picture unscaled at the top left of its inner
// area, holds child controls, and keeps rectangles drawn on it across
// repaints (the drawing layer sits on top of the picture).
class PictureBox : public QFrame {
public:
    explicit PictureBox(QWidget* parent, bool bordered = true);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

    // Erases what was drawn; the picture stays.
    void clearDrawing();
    // A rectangle outline in twips of the inner area, pen width in pixels.
    void drawRectTwips(int left, int top, int right, int bottom, QColor colour, int penPixels);
    // What is drawn on top of the picture (transparent where nothing is).
    const QImage& drawing() const { return drawing_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitDrawingToBox();

    QPixmap picture_;
    QImage drawing_;
};

}  // namespace panel
