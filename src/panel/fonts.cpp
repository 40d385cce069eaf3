#include "panel/fonts.h"

#include <QStringList>

namespace panel {

void registerFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial Black"),
                               QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

QFont panelFont(const QString& family, double points, bool bold) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Arial Black is a heavy face even at "regular" weight; the substitute is not.
    if (family == QLatin1String("Arial Black")) font.setWeight(QFont::Black);
    // The bitmap face this stands in for is narrow; DejaVu at the same size runs wide.
    if (family == QLatin1String("MS Sans Serif")) font.setStretch(QFont::SemiCondensed);
    font.setKerning(true);
    return font;
}

}  // namespace panel
