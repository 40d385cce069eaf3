#include "trends/window_settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace trends {

namespace {

const QString kGeometry = QStringLiteral("trends/geometry");
const QString kSpan = QStringLiteral("trends/span");
// Only a share the user chose is kept. Earlier versions kept any share under
// "trends/splitter", which would now pin the table at whatever height it had.
const QString kSplitter = QStringLiteral("trends/chosenSplitter");

}  // namespace

QSettings openProgramSettings() {
    QString organisation = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    if (organisation.isEmpty()) organisation = QStringLiteral("currentsense");
    if (application.isEmpty()) application = QStringLiteral("currentsense");
    return QSettings(organisation, application);
}

WindowSettings WindowSettings::load() {
    const QSettings settings = openProgramSettings();
    WindowSettings loaded;
    loaded.geometry = settings.value(kGeometry).toByteArray();
    loaded.splitter = settings.value(kSplitter).toByteArray();
    const QByteArray key = settings.value(kSpan).toString().toLatin1();
    loaded.span = spanFromKey(key.constData(), loaded.span);
    return loaded;
}

void WindowSettings::save() const {
    QSettings settings = openProgramSettings();
    settings.setValue(kGeometry, geometry);
    settings.setValue(kSplitter, splitter);
    settings.setValue(kSpan, QString::fromLatin1(spanKey(span)));
}

}  // namespace trends
