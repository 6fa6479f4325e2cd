#include "board/Marquee.h"

#include "board/Glow.h"
#include "board/TickerStrip.h"
#include "drawing/Palette.h"
#include "widgets/Fonts.h"
#include "widgets/FrameGrid.h"
#include "widgets/Motion.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ferrovel {

namespace {

constexpr qreal glowRadius = 4;
constexpr qreal tracking = 2.4;

} // namespace

const QColor& Marquee::textColour()
{
    static const QColor colour = Palette::marqueeInk.colour();
    return colour;
}

const QColor& Marquee::glowColour()
{
    static const QColor colour = Palette::marqueeGlow.colour();
    return colour;
}

Marquee::Marquee(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , clock_(clock)
    , frame_(clock.makeTimer())
{
    // The marquee fills its own rectangle, so a frame repaints nothing behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(Fonts::scaled(viewHeight));
}

Marquee::~Marquee() = default;

QFont Marquee::font()
{
    return Fonts::mono(17, QFont::Normal, tracking);
}

qreal Marquee::offsetAt(Ms elapsedMs, int unitWidth)
{
    if (unitWidth <= 0 || elapsedMs <= 0)
        return 0;
    const qreal moved = elapsedMs * pointsPerSecond / 1000.0;
    return std::fmod(moved, qreal(unitWidth));
}

int Marquee::unitWidth() const
{
    // Measured when first asked for rather than with each new line: a hidden board takes a line for every
    // call of a flood of events, and the first measure of all loads the font.
    if (!unitWidth_)
        unitWidth_ = current_.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(font()).horizontalAdvance(unit())));
    return *unitWidth_;
}

QString Marquee::unit() const
{
    return current_ + QStringLiteral("      ");
}

qreal Marquee::offset() const
{
    if (!start_ || !animationsEnabled(this))
        return 0;
    return offsetAt(clock_.monotonicMs() - *start_, unitWidth());
}

bool Marquee::isScrolling() const
{
    return frame_->isActive();
}

void Marquee::setText(const QString& text)
{
    if (text == current_)
        return;
    current_ = text;
    unitWidth_.reset();
    start_ = current_.isEmpty() ? std::nullopt : std::optional<Ms>(clock_.monotonicMs());
    picture_ = QPixmap();
    pictureDpr_ = 0;
    setAccessibleName(current_);
    update();
    scheduleFrame();
}

void Marquee::layOut(qreal dpr)
{
    ++layouts_;
    pictureDpr_ = dpr;
    if (current_.isEmpty()) {
        picture_ = QPixmap();
        return;
    }
    const QString unit = this->unit();
    const int unitWidth = this->unitWidth();
    const QSizeF logical(2.0 * unitWidth, height());
    QImage shape(
        qCeil(logical.width() * dpr), qCeil(logical.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(dpr);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font());
        painter.setPen(textColour());
        // The 22-point line sits in the middle of the 28-point view.
        const qreal baseline = (height() - lineHeight) * 0.5 + QFontMetricsF(font()).ascent();
        painter.drawText(QPointF(0, baseline), unit);
        painter.drawText(QPointF(unitWidth, baseline), unit);
    }
    QImage out(shape.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(TickerStrip::fill());
    {
        QPainter painter(&out);
        painter.drawImage(QPointF(0, 0), Glow::withGlow(shape, glowColour(), glowRadius));
    }
    picture_ = QPixmap::fromImage(out);
}

void Marquee::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TickerStrip::fill());
    if (current_.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    // A move to a screen with another pixel ratio lays the line out again, sharp there.
    if (picture_.isNull() || pictureDpr_ != dpr)
        layOut(dpr);
    // A new line starts just inside the fade at the left, so its first letters are seen whole.
    const qreal fade = std::min<qreal>(fadeWidth, width() / 2.0);
    const qreal x = fade - offset();
    painter.drawPixmap(QPointF(x, 0), picture_);
    // The second copy covers the right until the jump back; a view wider than one copy needs a third.
    if (x + 2.0 * unitWidth() < width())
        painter.drawPixmap(QPointF(x + 2.0 * unitWidth(), 0), picture_);
    // The letters come out of the strip and go back into it, as on a real split-flap ticker, instead of
    // being cut at its edges.
    const QColor solid = TickerStrip::fill();
    QColor clear = solid;
    clear.setAlpha(0);
    QLinearGradient left(0, 0, fade, 0);
    left.setColorAt(0, solid);
    left.setColorAt(1, clear);
    painter.fillRect(QRectF(0, 0, fade, height()), left);
    QLinearGradient right(width() - fade, 0, width(), 0);
    right.setColorAt(0, clear);
    right.setColorAt(1, solid);
    painter.fillRect(QRectF(width() - fade, 0, fade, height()), right);
}

void Marquee::scheduleFrame()
{
    if (current_.isEmpty() || !isVisible() || !animationsEnabled(this)) {
        frame_->cancel();
        return;
    }
    if (frame_->isActive())
        return;
    const Ms now = clock_.monotonicMs();
    frame_->start(FrameGrid::after(now, framesPerStep) - now, [this] {
        update();
        scheduleFrame();
    });
}

void Marquee::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleFrame();
}

void Marquee::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    frame_->cancel();
}

} // namespace ferrovel
