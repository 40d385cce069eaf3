#pragma once

#include <QFont>
#include <QString>

namespace panel {

// The window is designed around three face names that Linux rarely has; map
// them once, before any widget exists, onto the closest installed faces.
void registerFontSubstitutes();

// A font by face name, size in points and weight.
QFont panelFont(const QString& family, double points, bool bold);

}  // namespace panel
