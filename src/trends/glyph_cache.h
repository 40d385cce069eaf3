#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <optional>

namespace trends {

// A line of text as glyphs of one font, laid out from what is kept of each
// character and each pair of characters, so that a text seen for the first
// time is not shaped afresh as a whole. The figures of a table change every
// cycle, always in the same few characters (digits, signs, units): shaping
// each new text was most of what drawing them cost. A text with a character
// the font lacks, or outside the basic plane, has no run: draw it the usual
// way.
class GlyphCache {
public:
    explicit GlyphCache(const QFont& font);

    struct Line {
        QGlyphRun run;      // positions on a baseline at y = 0, from x = 0
        qreal advance = 0;  // where the next glyph would go: what alignment places
        qreal width = 0;    // as a laid-out line's: the last glyph's ink included
    };
    std::optional<Line> line(const QString& text);

    const QFont& font() const { return font_; }

private:
    struct Glyph {
        quint32 index = 0;
        qreal advance = 0;
        // What a line ending in this glyph is wider than its advance.
        qreal overhang = 0;
    };
    std::optional<Glyph> glyph(QChar c);
    // What the font's pair adjustment (kerning) moves the second character by.
    qreal pairAdjustment(QChar a, QChar b);

    QFont font_;
    QRawFont raw_;
    QFontMetricsF metrics_;
    QHash<char16_t, Glyph> glyphs_;
    QHash<quint32, qreal> pairs_;
};

}  // namespace trends
