// Writes the program's pictures into a folder:
//   asset_maker <output folder>
// board.png (8-bit indexed, 256 colours), jumper.png (24-bit RGB), icon32.png and
// icon16.png (16-colour indexed), and icon64.png and icon128.png for desktop menus.
#include "app_icon.h"
#include "board_picture.h"
#include "jumper_picture.h"
#include "palette.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool save(const QImage& image, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "asset_maker: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Text needs a font database, hence an application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: asset_maker <output folder>\n");
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "asset_maker: cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }

    using namespace asset_maker;
    const QImage board = makeBoardPicture();
    bool ok = save(toIndexed(board, medianCutPalette(board, 256)), dir, "board.png");
    ok = save(makeJumperPicture(), dir, "jumper.png") && ok;
    ok = save(toIndexed(makeIcon(32), iconPalette()), dir, "icon32.png") && ok;
    ok = save(toIndexed(makeIcon(16), iconPalette()), dir, "icon16.png") && ok;
    ok = save(toIndexed(makeMenuIcon(64), iconPalette()), dir, "icon64.png") && ok;
    ok = save(toIndexed(makeMenuIcon(128), iconPalette()), dir, "icon128.png") && ok;
    return ok ? 0 : 1;
}
