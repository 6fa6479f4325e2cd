/*
 * Draws one fixed-size statistic card: a rounded box with a small title and, below it, a tinted
 * value with an optional muted unit. sizeHint measures the same three fonts, paddings and gaps
 * that paintEvent draws with, so the card fits its text. setValue lays the card out again and
 * repaints it only when the value or the unit actually changes.
 */
#include "board/Stat.h"

#include "board/Card.h"
#include "theme/Theme.h"
#include "widgets/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ferrovel {

namespace {

constexpr qreal padX = 16;
constexpr qreal padY = 10;
constexpr qreal unitGap = 5;

QFont titleFont()
{
    return Fonts::system(11, QFont::Normal, 1.1);
}

QFont valueFont()
{
    return Fonts::mono(24);
}

QFont unitFont()
{
    return Fonts::system(13);
}

} // namespace

Stat::Stat(const QString& title, const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , tint_(tint)
    , value_(QStringLiteral("0"))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stat::setValue(const QString& value, const std::optional<QString>& unit)
{
    // Returning early on an unchanged value and unit skips a needless layout pass and repaint.
    if (value == value_ && unit == unit_)
        return;
    value_ = value;
    unit_ = unit;
    // The size hint depends on the text's width, so the layout must ask for it again.
    updateGeometry();
    update();
}

QSize Stat::sizeHint() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF value(valueFont());
    const QFontMetricsF unit(unitFont());
    qreal line = value.horizontalAdvance(value_);
    if (unit_)
        line += unitGap + unit.horizontalAdvance(*unit_);
    // Example: a value "7" about 14 wide with no unit and a title about 60 wide give a content
    // width of 96, the minimum, so the card is 96 + 2 * 16 = 128 wide.
    const qreal content = std::max<qreal>({minContentWidth, title.horizontalAdvance(title_), line});
    // The height takes the larger ascent and the larger descent of the value and unit fonts, so
    // neither font's glyphs are clipped. The 2 is the gap under the title.
    const qreal height = title.height() + 2 + std::max(value.ascent(), unit.ascent())
        + std::max(value.descent(), unit.descent());
    // The sizes are rounded up so fractional font metrics never cut off the last pixel.
    return {int(std::ceil(content + 2 * padX)), int(std::ceil(height + 2 * padY))};
}

void Stat::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Card::paintBox(painter, rect(), 12, Theme::panel(), Theme::line());
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const QFontMetricsF title(titleFont());
    const QFontMetricsF value(valueFont());
    const QFontMetricsF unit(unitFont());
    painter.setFont(titleFont());
    painter.setPen(Theme::label());
    painter.drawText(QPointF(padX, padY + title.ascent()), title_);

    // The number and its unit share the first baseline.
    const qreal baseline = padY + title.height() + 2 + std::max(value.ascent(), unit.ascent());
    painter.setFont(valueFont());
    painter.setPen(tint_);
    painter.drawText(QPointF(padX, baseline), value_);
    if (unit_) {
        painter.setFont(unitFont());
        painter.setPen(Theme::muted());
        // The unit starts after the value's advance plus unitGap, the same sum sizeHint adds into
        // the width.
        painter.drawText(QPointF(padX + value.horizontalAdvance(value_) + unitGap, baseline), *unit_);
    }
}

} // namespace ferrovel
