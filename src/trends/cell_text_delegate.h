#pragma once

#include <QStyle>
#include <QStyledItemDelegate>
#include <map>
#include <memory>
#include <utility>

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

    // What QFontMetrics::horizontalAdvance gives, from the kept glyphs where
    // it can: a column that widens to fit each new figure measures them all.
    int textAdvance(const QFont& font, const QString& text) const;

private:
    GlyphCache& cacheFor(const QFont& font) const;
    bool styleDrawsBareCells(const QStyle* style, const QStyleOptionViewItem& item) const;

    mutable std::unique_ptr<GlyphCache> cache_;
    // Per style and enabled/active state: does it draw anything for a cell
    // that has nothing but its text?
    mutable std::map<std::pair<const QStyle*, int>, bool> bareCellLooks_;
};

}  // namespace trends
