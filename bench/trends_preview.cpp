// Shows the Trends window with six circuits and a few minutes of the
// simulated board's drift (a PAUSE in the middle), selects circuit 1 so its
// limit bands show, and saves the window as a PNG.
//
//   trends_preview [output.png [cycles]]   (default trends.png and 340 cycles in a 10 min
//   span; with a number of cycles, all of them in view; run under Xvfb or offscreen)

#include <QApplication>
#include <QDateTime>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "record/session.h"
#include "trends/trend_window.h"
#include "trends_feed.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Leave the user's own window settings alone.
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("trends.png");

    // A second argument asks for a long history, shown whole: each pixel
    // column then holds many cycles.
    const int perStretch = argc > 2 ? std::max(1, std::atoi(argv[2]) / 2) : 170;

    record::Session session;
    trends::TrendWindow window(session, {"simulated"});
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    bench::ModelFeed feed(now - 2.7 * perStretch - 100);
    double t = 0;
    for (uint32_t stretch = 1; stretch <= 2; ++stretch) {
        for (int i = 0; i < perStretch; ++i, t += 1.3) {
            const record::Cycle c = feed.cycleAt(t, 1, stretch);
            session.add(c);
            window.cycleAdded(c);
        }
        t += 45;  // PAUSE, then START
    }
    window.resize(1000, 700);
    window.setSpan(argc > 2 ? trends::TimeSpan::All : trends::TimeSpan::TenMinutes);
    window.show();
    window.selectCircuit(1);
    for (int i = 0; i < 20; ++i) app.processEvents();
    window.redraw();
    for (int i = 0; i < 20; ++i) app.processEvents();
    if (!window.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}
