// Writes the application icon into a hicolor tree: a scalable SVG and the usual PNG sizes. The icon is the
// tray's ticket in its "needs you" colours lying on a dark departure-board tile, drawn by the same code that
// draws the tray, so the launcher and the panel show one ticket.
#include "drawing/MenuBarIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <cstdio>

using namespace ferrovel;

namespace {

// The board tile's colours: the application's page colour with a slightly lighter rim.
const QColor tileFill(24, 25, 28);
const QColor tileRim(52, 54, 60);

// Draws the icon into a square of side `side` at the origin. Below 32 pixels the tile would leave the
// ticket too few pixels to read, so small sizes show the ticket alone, as large as the square allows.
void drawIcon(QPainter& painter, qreal side)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool small = side < 32;
    qreal ticketWidth = side;
    if (!small) {
        // The tile leaves a margin of 1/16 for the theme's drop shadows, as icons of the hicolor theme do.
        const qreal margin = side / 16;
        const QRectF tile(margin, margin, side - 2 * margin, side - 2 * margin);
        const qreal rim = side / 64;
        QPainterPath shape;
        shape.addRoundedRect(tile.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2), side * 0.18, side * 0.18);
        painter.fillPath(shape, tileFill);
        painter.strokePath(shape, QPen(tileRim, rim));
        ticketWidth = tile.width() * 0.78;
    }
    const qreal k = ticketWidth / MenuBarIcon::size.width();
    painter.save();
    painter.translate(
        (side - MenuBarIcon::size.width() * k) / 2, (side - MenuBarIcon::size.height() * k) / 2);
    painter.scale(k, k);
    MenuBarIcon::drawTicket(painter, {MenuBarIcon::Look::needsYou, 1}, Qt::black);
    painter.restore();
}

bool writePng(const QDir& hicolor, const QString& appId, int side)
{
    const QString folder = QStringLiteral("%1x%1/apps").arg(side);
    if (!hicolor.mkpath(folder))
        return false;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawIcon(painter, side);
    }
    return image.save(hicolor.filePath(folder + QLatin1Char('/') + appId + QStringLiteral(".png")), "PNG");
}

bool writeSvg(const QDir& hicolor, const QString& appId)
{
    constexpr int side = 128;
    const QString folder = QStringLiteral("scalable/apps");
    if (!hicolor.mkpath(folder))
        return false;
    QSvgGenerator svg;
    svg.setFileName(hicolor.filePath(folder + QLatin1Char('/') + appId + QStringLiteral(".svg")));
    svg.setSize(QSize(side, side));
    svg.setViewBox(QRectF(0, 0, side, side));
    svg.setTitle(QStringLiteral("Ferrovel"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    drawIcon(painter, side);
    return painter.end();
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs the font database only; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HICOLOR-DIR APP-ID\n", argv[0]);
        return 2;
    }
    const QDir hicolor(QString::fromLocal8Bit(argv[1]));
    const QString appId = QString::fromLocal8Bit(argv[2]);
    if (!writeSvg(hicolor, appId)) {
        std::fprintf(stderr, "cannot write the scalable icon into %s\n", argv[1]);
        return 1;
    }
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        if (!writePng(hicolor, appId, side)) {
            std::fprintf(stderr, "cannot write the %d-pixel icon into %s\n", side, argv[1]);
            return 1;
        }
    }
    return 0;
}
