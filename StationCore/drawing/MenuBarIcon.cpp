#include "drawing/MenuBarIcon.h"

#include "drawing/CondensedFont.h"
#include "drawing/TrainGlyph.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <string>

namespace ferrovel::MenuBarIcon {

QColor orange()
{
    return QColor::fromRgbF(1.0f, 0.541f, 0.239f);
}

QColor orangeInk()
{
    return QColor::fromRgbF(0.102f, 0.051f, 0.024f);
}

QColor red()
{
    return QColor::fromRgbF(0.851f, 0.267f, 0.227f);
}

QColor redInk()
{
    return QColor::fromRgbF(1.0f, 0.957f, 0.933f);
}

namespace {

constexpr qreal lineWidth = 1.4;
constexpr qreal digitFontSize = 20;

QPainterPath circle(QPointF centre, qreal diameter)
{
    QPainterPath p;
    p.addEllipse(centre, diameter / 2, diameter / 2);
    return p;
}

// The notches are cut out of the shapes geometrically rather than by clearing pixels afterwards: the
// result is the same on a bitmap, and it also survives in an SVG, which has no clear blend mode.
QPainterPath notches(qreal x0, qreal x1, qreal diameter)
{
    return circle({x0, 8.0}, diameter).united(circle({x1, 8.0}, diameter));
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
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    body.addRoundedRect(QRectF(0, 0, 22, 16), 3, 3);
    painter.fillPath(body.subtracted(notches(0, 22, 4.2)), fill);
    TrainGlyph::draw(painter, glyphRect, ink, 0);
    drawNumberOrDash(painter, ticket, ink);
}

void drawLines(QPainter& painter, const Ticket& ticket, const QColor& ink)
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.7, 0.7, 20.6, 14.6), 2.6, 2.6);
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath outline = stroker.createStroke(frame);
    outline.setFillRule(Qt::WindingFill);
    painter.fillPath(outline.simplified().subtracted(notches(0.7, 21.3, 5.4)), ink);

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
