#include "drawing/MenuBarIcon.h"

#include "drawing/CondensedFont.h"
#include "drawing/Palette.h"
#include "drawing/TrainGlyph.h"

#include <QIconEngine>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QSaveFile>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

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

// A line ticket on a panel of unknown colour: a dark backing inside the ticket and light lines over it.
// The lines read on the dark panels most desktops have; the backing keeps them readable on light ones.
void drawOnAnyPanel(QPainter& painter, const Ticket& ticket)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(filledOutline(), panelBacking());
    drawLines(painter, ticket, panelInk());
    painter.restore();
}

class TicketEngine final : public QIconEngine
{
public:
    TicketEngine(const Ticket& ticket, const QColor& ink, bool anyPanel = false, QString name = {})
        : ticket_(ticket)
        , ink_(ink)
        , anyPanel_(anyPanel)
        , name_(std::move(name))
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
        if (anyPanel_ && ticket_.look == Look::line)
            drawOnAnyPanel(*painter, ticket_);
        else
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
    QIconEngine* clone() const override { return new TicketEngine(ticket_, ink_, anyPanel_, name_); }
    QString key() const override { return QStringLiteral("ferrovel-ticket"); }
    // A tray host that tints icons looks this name up in its theme; the others take the pixels.
    QString iconName() override { return name_; }

private:
    Ticket ticket_;
    QColor ink_;
    bool anyPanel_;
    QString name_;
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

QColor panelInk()
{
    return Palette::trayPanelInk.colour();
}

QColor panelBacking()
{
    return Palette::trayPanelBacking.colour();
}

QIcon trayImage(const MenuIconState& state)
{
    return QIcon(new TicketEngine(ticketFor(state), panelInk(), true, symbolicIconName(state)));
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

namespace {

// Takes down what is painted as filled outlines in the device's coordinates: a stroke becomes the outline of
// the stroke. Icon themes recolour the fills of a symbolic icon, and some fill every path they find, so an
// icon made only of fills is drawn right by all of them.
class OutlineEngine final : public QPaintEngine
{
public:
    struct Shape
    {
        QPainterPath path;
        QColor colour;
    };

    OutlineEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }

    void drawPath(const QPainterPath& path) override
    {
        if (brush_.style() != Qt::NoBrush)
            shapes.push_back({transform_.map(path), brush_.color()});
        if (pen_.style() != Qt::NoPen) {
            QPainterPathStroker stroker(pen_);
            QPainterPath outline = stroker.createStroke(path);
            outline.setFillRule(Qt::WindingFill);
            shapes.push_back({transform_.map(outline), pen_.color()});
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        drawPath(path);
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }

    std::vector<Shape> shapes;

private:
    QPen pen_ {Qt::NoPen};
    QBrush brush_;
    QTransform transform_;
};

class OutlineDevice final : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<OutlineEngine::Shape>& shapes() const { return engine_.shapes; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmWidthMM:
            return int(size.width());
        case PdmHeight:
        case PdmHeightMM:
            return int(size.height());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 72;
        }
    }

private:
    mutable OutlineEngine engine_;
};

QString number(qreal value)
{
    return QString::number(value, 'g', 6);
}

QString pathData(const QPainterPath& path)
{
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString point = number(e.x) + QLatin1Char(',') + number(e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            d += QStringLiteral("M") + point;
            break;
        case QPainterPath::LineToElement:
            d += QStringLiteral("L") + point;
            break;
        case QPainterPath::CurveToElement:
            d += QStringLiteral("C") + point;
            break;
        case QPainterPath::CurveToDataElement:
            d += QLatin1Char(' ') + point;
            break;
        }
    }
    return d;
}

} // namespace

bool writeSvg(const Ticket& ticket, const QColor& ink, const QString& file)
{
    OutlineDevice device;
    {
        QPainter painter;
        if (!painter.begin(&device))
            return false;
        drawTicket(painter, ticket, ink);
    }
    // The ink is the theme's text colour in Plasma's stylesheet, which Plasma replaces with the panel's;
    // GNOME and others recolour the fills of a "-symbolic" icon themselves.
    QString svg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"22\" height=\"16\" viewBox=\"0 0 22 16\">\n"
        "<title>Ferrovel</title>\n"
        "<defs><style id=\"current-color-scheme\" type=\"text/css\">.ColorScheme-Text { color:%1; }"
        "</style></defs>\n")
                      .arg(ink.name());
    for (const OutlineEngine::Shape& shape : device.shapes()) {
        if (shape.path.isEmpty() || shape.colour.alpha() == 0)
            continue;
        QColor solid = shape.colour;
        solid.setAlpha(255);
        const bool themed = solid == ink;
        svg += QStringLiteral("<path%1 fill=\"%2\"%3 fill-rule=\"%4\" d=\"%5\"/>\n")
                   .arg(themed ? QStringLiteral(" class=\"ColorScheme-Text\"") : QString(),
                       themed ? QStringLiteral("currentColor") : solid.name(),
                       shape.colour.alpha() < 255
                           ? QStringLiteral(" fill-opacity=\"%1\"").arg(number(shape.colour.alphaF()))
                           : QString(),
                       shape.path.fillRule() == Qt::WindingFill ? QStringLiteral("nonzero")
                                                                : QStringLiteral("evenodd"),
                       pathData(shape.path));
    }
    svg += QStringLiteral("</svg>\n");

    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        return false;
    save.write(svg.toUtf8());
    return save.commit();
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
