// Writes the tray's symbolic icons from the same drawing code the application uses at run time, so that
// panels that recolour symbolic icons (GNOME, KDE) show the same ticket as the pixel fallback.
#include "drawing/MenuBarIcon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

using namespace ferrovel;

int main(int argc, char** argv)
{
    // Drawing needs the font database only; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // The colour symbolic icons are drawn in by convention; hosts replace it with the panel's text colour.
    const QColor ink(0x2e, 0x34, 0x36);
    QList<MenuIconState> states {MenuIconState::idle(), MenuIconState::running(std::nullopt)};
    for (int n = 1; n <= 9; ++n)
        states.append(MenuIconState::running(n));
    for (const MenuIconState& state : states) {
        const QString file = out.filePath(MenuBarIcon::symbolicIconName(state) + QStringLiteral(".svg"));
        if (!MenuBarIcon::writeSvg(MenuBarIcon::ticketFor(state), ink, file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
