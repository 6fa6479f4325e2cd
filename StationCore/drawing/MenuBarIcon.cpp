#include "drawing/MenuBarIcon.h"

#include "drawing/CondensedFont.h"
#include "drawing/Palette.h"
#include "drawing/TrainGlyph.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <string>

namespace ferrovel::MenuBarIcon {

QColor orange()
{
    return Palette::ticketOrange.colour();
}

QColor orangeInk()
{
    return Palette::emberDk.colour();
}

QColor red()
{
    return Palette::ticketRed.colour();
}

QColor redInk()
{
    return Palette::redInk.colour();
}

namespace {

constexpr qreal lineWidth = 1.4;
constexpr qreal digitFontSize = 20;

// The notches are built into the outlines with exact arcs rather than cleared out of the pixels
// afterwards: the picture is the same, and it also holds in an SVG, which has no clear blend mode and
// whose writer keeps no clip paths. (QPainterPath's boolean operations would flatten the curves.)

// The filled ticket: the rounded rectangle (0, 0, 22, 16), corner radius 3, with half circles of
// diameter 4.2 centred on the middle of each short side taken out.
QPainterPath filledOutline()
{
    constexpr qreal w = 22, h = 16, r = 3, n = 2.1;
    QPainterPath p;
    p.moveTo(r, 0);
    p.lineTo(w - r, 0);
    p.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    p.lineTo(w, h / 2 - n);
    p.arcTo(QRectF(w - n, h / 2 - n, 2 * n, 2 * n), 90, 180);
    p.lineTo(w, h - r);
    p.arcTo(QRectF(w - 2 * r, h - 2 * r, 2 * r, 2 * r), 0, -90);
    p.lineTo(r, h);
    p.arcTo(QRectF(0, h - 2 * r, 2 * r, 2 * r), 270, -90);
    p.lineTo(0, h / 2 + n);
    p.arcTo(QRectF(-n, h / 2 - n, 2 * n, 2 * n), 270, 180);
    p.lineTo(0, r);
    p.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    p.closeSubpath();
    return p;
}

// The line ticket's frame: the 1.4-wide stroke of the rounded rectangle (0.7, 0.7, 20.6, 14.6), corner
// radius 2.6, with circles of diameter 5.4 centred at (0.7, 8) and (21.3, 8) cut out of it. That leaves
// two pieces, the upper one mirrored into the lower.
QPainterPath lineFrame()
{
    constexpr qreal w = 22, h = 16, half = 0.7, outerR = 3.3, innerR = 1.9, cut = 2.7;
    constexpr qreal in = 2 * half; // inner edge of the stroke
    const qreal d = std::sqrt(cut * cut - half * half); // where the cut meets both edges of the band
    const qreal a = qRadiansToDegrees(std::atan2(d, half));
    QPainterPath upper;
    upper.moveTo(0, h / 2 - d);
    upper.lineTo(0, outerR);
    upper.arcTo(QRectF(0, 0, 2 * outerR, 2 * outerR), 180, -90);
    upper.lineTo(w - outerR, 0);
    upper.arcTo(QRectF(w - 2 * outerR, 0, 2 * outerR, 2 * outerR), 90, -90);
    upper.lineTo(w, h / 2 - d);
    upper.arcTo(QRectF(w - half - cut, h / 2 - cut, 2 * cut, 2 * cut), a, 180 - 2 * a);
    upper.lineTo(w - in, outerR);
    upper.arcTo(QRectF(w - outerR - innerR, in, 2 * innerR, 2 * innerR), 0, 90);
    upper.lineTo(outerR, in);
    upper.arcTo(QRectF(in, in, 2 * innerR, 2 * innerR), 90, 90);
    upper.lineTo(in, h / 2 - d);
    upper.arcTo(QRectF(half - cut, h / 2 - cut, 2 * cut, 2 * cut), a, 180 - 2 * a);
    upper.closeSubpath();
    QPainterPath frame = upper;
    frame.addPath(QTransform(1, 0, 0, -1, 0, h).map(upper));
    return frame;
}

void drawNumberOrDash(QPainter& painter, const Ticket& ticket, const QColor& ink)
{
    if (ticket.number) {
        digit(QString::number(*ticket.number), numberBox, &painter, ink);
        return;
    }
    if (ticket.look != Look::line)
        return;
    QColor faint = ink;
    faint.setAlphaF(0.4f * ink.alphaF());
    QPainterPath dash;
    dash.addRoundedRect(QRectF(numberBox.center().x() - 2.1, 7.3, 4.2, 1.4), 0.7, 0.7);
    painter.fillPath(dash, faint);
}

void drawFilled(QPainter& painter, const Ticket& ticket, const QColor& fill, const QColor& ink)
{
    painter.fillPath(filledOutline(), fill);
    TrainGlyph::draw(painter, glyphRect, ink, 0);
    drawNumberOrDash(painter, ticket, ink);
}

void drawLines(QPainter& painter, const Ticket& ticket, const QColor& ink)
{
    painter.fillPath(lineFrame(), ink);

    // Half circles bulging into the ticket: the right half on the left side, the left half on the right.
    QPainterPath arcs;
    const QRectF left(0.7 - 2, 8 - 2, 4, 4);
    const QRectF right(21.3 - 2, 8 - 2, 4, 4);
    arcs.arcMoveTo(left, -90);
    arcs.arcTo(left, -90, 180);
    arcs.arcMoveTo(right, 90);
    arcs.arcTo(right, 90, 180);
    painter.strokePath(arcs, QPen(ink, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));

    TrainGlyph::draw(painter, glyphRect, ink, 0);
    drawNumberOrDash(painter, ticket, ink);
}

class TicketEngine final : public QIconEngine
{
public:
    TicketEngine(const Ticket& ticket, const QColor& ink)
        : ticket_(ticket)
        , ink_(ink)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const qreal k = std::min(rect.width() / size.width(), rect.height() / size.height());
        if (!(k > 0))
            return;
        painter->save();
        painter->translate(rect.x() + (rect.width() - size.width() * k) / 2,
            rect.y() + (rect.height() - size.height() * k) / 2);
        painter->scale(k, k);
        drawTicket(*painter, ticket_, ink_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& pixels, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(pixels, mode, state, 1.0);
    }

    // QIcon passes the size already multiplied by the device pixel ratio.
    QPixmap scaledPixmap(const QSize& pixels, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (pixels.isEmpty())
            return {};
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paint(&painter, QRect(QPoint(0, 0), pixels), mode, state);
        }
        QPixmap out = QPixmap::fromImage(std::move(image));
        out.setDevicePixelRatio(scale);
        return out;
    }

    QSize actualSize(const QSize& wanted, QIcon::Mode, QIcon::State) override { return wanted; }
    // Trays ask for the sizes an icon has before they ask for pixels; any size can be drawn, so offer
    // the usual panel sizes.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }
    QIconEngine* clone() const override { return new TicketEngine(ticket_, ink_); }
    QString key() const override { return QStringLiteral("ferrovel-ticket"); }

private:
    Ticket ticket_;
    QColor ink_;
};

} // namespace

Ticket ticketFor(const MenuIconState& state)
{
    switch (state.kind) {
    case MenuIconState::Kind::running:
        return {Look::line, state.platform};
    case MenuIconState::Kind::needsYou:
        return {Look::needsYou, state.platform};
    case MenuIconState::Kind::cancelled:
        return {Look::cancelled, state.platform};
    case MenuIconState::Kind::idle:
        break;
    }
    return {Look::line, std::nullopt};
}

void draw(QPainter* painter, const MenuIconState& state, const QColor& ink)
{
    if (!painter || !painter->isActive())
        return;
    drawTicket(*painter, ticketFor(state), ink);
}

void drawTicket(QPainter& painter, const Ticket& ticket, const QColor& ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (ticket.look) {
    case Look::needsYou:
        drawFilled(painter, ticket, orange(), orangeInk());
        break;
    case Look::cancelled:
        drawFilled(painter, ticket, red(), redInk());
        break;
    case Look::line:
        drawLines(painter, ticket, ink);
        break;
    }
    painter.restore();
}

std::optional<QPainterPath> path(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QRawFont font = CondensedFont::rawFont(digitFontSize);
    if (!font.isValid())
        return std::nullopt;
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    if (glyphs.isEmpty() || glyphs.front() == 0)
        return std::nullopt;
    return font.pathForGlyph(glyphs.front());
}

void digit(const QString& text, const QRectF& box, QPainter* ctx, const QColor& color)
{
    if (!ctx)
        return;
    const std::optional<QPainterPath> glyph = path(text);
    if (!glyph || glyph->isEmpty())
        return;
    const std::optional<QPainterPath> reference = path(QStringLiteral("8"));
    if (!reference || reference->isEmpty())
        return;
    // boundingRect() is the tight bound of the curves, not of their control points.
    const QRectF ref = reference->boundingRect();
    const qreal k = std::min(box.width() / ref.width(), box.height() / ref.height());
    const QRectF own = glyph->boundingRect();
    QTransform place;
    place.translate(box.center().x(), box.center().y());
    place.scale(k, k);
    place.translate(-own.center().x(), -own.center().y());
    QPainterPath shape = place.map(*glyph);
    shape.setFillRule(Qt::WindingFill);
    ctx->save();
    ctx->setRenderHint(QPainter::Antialiasing, true);
    ctx->fillPath(shape, color);
    ctx->restore();
}

QIcon image(const Ticket& ticket, const QColor& ink)
{
    return QIcon(new TicketEngine(ticket, ink));
}

QIcon image(const MenuIconState& state, const QColor& ink)
{
    return image(ticketFor(state), ink);
}

bool isTemplate(const MenuIconState& state)
{
    return ticketFor(state).look == Look::line;
}

QString symbolicIconName(const MenuIconState& state)
{
    switch (state.kind) {
    case MenuIconState::Kind::idle:
        return QStringLiteral("ferrovel-idle-symbolic");
    case MenuIconState::Kind::running:
        if (!state.platform)
            return QStringLiteral("ferrovel-running-symbolic");
        if (*state.platform >= 1 && *state.platform <= 9)
            return QStringLiteral("ferrovel-running-%1-symbolic").arg(*state.platform);
        return {};
    case MenuIconState::Kind::needsYou:
    case MenuIconState::Kind::cancelled:
        break;
    }
    return {};
}

bool writeSvg(const Ticket& ticket, const QColor& ink, const QString& file)
{
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(size.toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), size));
    svg.setTitle(QStringLiteral("Ferrovel"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    drawTicket(painter, ticket, ink);
    return painter.end();
}

bool writeSheet(const QString& file)
{
    constexpr int cellWidth = 416;
    constexpr int cellHeight = 304;
    const MenuIconState states[] = {
        MenuIconState::idle(),
        MenuIconState::running(3),
        MenuIconState::needsYou(2),
        MenuIconState::cancelled(4),
    };
    struct Row
    {
        QColor background;
        QColor ink;
    };
    const Row rows[] = {
        {QColor::fromRgbF(0.914f, 0.902f, 0.882f), QColor::fromRgbF(0.114f, 0.114f, 0.122f)},
        {QColor::fromRgbF(0.165f, 0.165f, 0.176f), QColor::fromRgbF(0.949f, 0.949f, 0.949f)},
    };

    QImage sheet(cellWidth * 8, cellHeight * 2, QImage::Format_RGBA8888);
    if (sheet.isNull())
        return false;
    sheet.fill(Qt::transparent);
    QPainter out(&sheet);
    for (int r = 0; r < 2; ++r) {
        for (int s = 0; s < 4; ++s) {
            for (int scale = 1; scale <= 2; ++scale) {
                const int column = 2 * s + scale - 1;
                QImage icon(22 * scale, 16 * scale, QImage::Format_RGBA8888_Premultiplied);
                if (icon.isNull())
                    return false;
                icon.fill(Qt::transparent);
                {
                    QPainter p(&icon);
                    p.scale(scale, scale);
                    draw(&p, states[s], rows[r].ink);
                }
                const QRect cell(column * cellWidth, r * cellHeight, cellWidth, cellHeight);
                out.fillRect(cell, rows[r].background);
                const QSize shown(176 * scale, 128 * scale);
                const QPoint at(
                    cell.x() + (cellWidth - shown.width()) / 2, cell.y() + (cellHeight - shown.height()) / 2);
                // Nearest-neighbour enlargement keeps every icon pixel a sharp square.
                out.setRenderHint(QPainter::SmoothPixmapTransform, false);
                out.drawImage(QRect(at, shown), icon);
            }
        }
    }
    out.end();

    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        return false;
    // Like every file the application writes: the user's alone.
    save.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!sheet.save(&save, "PNG"))
        return false;
    return save.commit();
}

} // namespace ferrovel::MenuBarIcon
