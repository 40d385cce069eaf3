#include "trends/glyph_cache.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace trends {

namespace {

// The width of `text` laid out as a line: its advance, and what its last
// glyph's ink reaches beyond it (trailing blanks not counted).
qreal lineWidth(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}

}  // namespace

GlyphCache::GlyphCache(const QFont& font) : font_(font), raw_(QRawFont::fromFont(font)), metrics_(font) {}

std::optional<GlyphCache::Glyph> GlyphCache::glyph(QChar c) {
    const auto found = glyphs_.constFind(c.unicode());
    if (found != glyphs_.constEnd()) return *found;
    if (c.isSurrogate() || !raw_.isValid()) return std::nullopt;
    const QList<quint32> indexes = raw_.glyphIndexesForString(QString(c));
    if (indexes.size() != 1 || indexes[0] == 0) return std::nullopt;
    Glyph g;
    g.index = indexes[0];
    g.advance = metrics_.horizontalAdvance(c);
    g.overhang = lineWidth(QString(c), font_) - g.advance;
    glyphs_.insert(c.unicode(), g);
    return g;
}

qreal GlyphCache::pairAdjustment(QChar a, QChar b) {
    const quint32 key = (static_cast<quint32>(a.unicode()) << 16) | b.unicode();
    const auto found = pairs_.constFind(key);
    if (found != pairs_.constEnd()) return *found;
    const qreal adjustment =
        metrics_.horizontalAdvance(QString(a) + b) - metrics_.horizontalAdvance(a) - metrics_.horizontalAdvance(b);
    pairs_.insert(key, adjustment);
    return adjustment;
}

std::optional<GlyphCache::Line> GlyphCache::line(const QString& text) {
    // A line's width leaves out its trailing blanks: one of those is drawn
    // the usual way rather than counted here.
    if (text.isEmpty() || text.back().isSpace()) return std::nullopt;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    qreal overhang = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<Glyph> g = glyph(text[i]);
        if (!g) return std::nullopt;
        if (i > 0) x += pairAdjustment(text[i - 1], text[i]);
        indexes.append(g->index);
        positions.append(QPointF(x, 0));
        x += g->advance;
        overhang = g->overhang;
    }
    Line line;
    line.run.setRawFont(raw_);
    line.run.setGlyphIndexes(indexes);
    line.run.setPositions(positions);
    line.advance = x;
    line.width = x + overhang;
    return line;
}

}  // namespace trends
