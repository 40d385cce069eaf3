#pragma once

#include <QStyledItemDelegate>
#include <memory>

namespace trends {

class GlyphCache;

// Draws an item as QStyledItemDelegate does, but a one-line text that fits
// its cell from glyphs kept per character (GlyphCache): a table whose figures
// change every cycle no longer shapes each new text. Items with an icon or a
// check box, texts that would be elided or wrapped, or that hold a character
// the font lacks, are drawn by the base delegate.
class CellTextDelegate : public QStyledItemDelegate {
public:
    explicit CellTextDelegate(QObject* parent = nullptr);
    ~CellTextDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    GlyphCache& cacheFor(const QFont& font) const;

    mutable std::unique_ptr<GlyphCache> cache_;
};

}  // namespace trends
