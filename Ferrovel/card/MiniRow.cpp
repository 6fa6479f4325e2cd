/*
 * Draws one train as a compact row: a platform badge at the leading edge, the status text at the
 * trailing edge, and between them the destination, followed by a muted detail when there is room.
 * Colours and status text come from statusLook for the row's status. Every drawn measure is scaled
 * with the desktop font and mirrored for right-to-left layouts. setTerminalNote decides whether
 * the row reacts to the mouse: only a raisable row turns a press and release into clicked. When
 * the note gives a reason, the tool tip adds it on a second line.
 */
#include "card/MiniRow.h"

#include "board/AccessibleLeaf.h"
#include "board/RowView.h"
#include "board/StatusLook.h"
#include "platform/QtText.h"
#include "theme/Theme.h"
#include "widgets/Fonts.h"
#include "widgets/PlainToolTip.h"

#include <QMouseEvent>
#include <QPainter>

namespace ferrovel {

namespace {

QFont badgeFont()
{
    return Fonts::mono(14);
}
QFont destinationFont()
{
    return Fonts::system(15);
}
QFont detailFont()
{
    return Fonts::system(12);
}
QFont statusFont()
{
    return Fonts::mono(11, QFont::Normal, 0.9);
}

} // namespace

MiniRow::MiniRow(const BoardRow& row, QWidget* parent)
    : QWidget(parent)
    , row_(row)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Read as the board reads the same train: one element, its tiles and labels not listed.
    markAccessibleLeaf(this);
    setAccessibleName(RowView::accessibleLabel(row_));
    setToolTip(plainToolTip(baseToolTip()));
}

QString MiniRow::baseToolTip() const
{
    // Two spaces separate destination and detail, as they do in the painted row.
    return detail().isEmpty() ? toQString(row_.destination)
                              : toQString(row_.destination) + QStringLiteral("  ") + detail();
}

void MiniRow::setTerminalNote(bool raisable, const QString& why)
{
    raisable_ = raisable;
    // The pointing hand marks a row that can take the user to its terminal.
    if (raisable_)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setToolTip(plainToolTip(why.isEmpty() ? baseToolTip() : baseToolTip() + QLatin1Char('\n') + why));
}

void MiniRow::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a raisable row is taken. Any other press goes to the base class, so the
    // parent may still receive it.
    pressed_ = raisable_ && event->button() == Qt::LeftButton;
    if (pressed_)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void MiniRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs both the press and the release inside the row, so dragging off before release
    // cancels it.
    const bool click
        = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
    else
        QWidget::mouseReleaseEvent(event);
}

const MiniRowLook& MiniRow::look() const
{
    return statusLook(row_.status).mini;
}

QColor MiniRow::badgeInk() const
{
    return look().badgeInk;
}

QColor MiniRow::badgeFill() const
{
    return look().badgeFill;
}

QColor MiniRow::statusInk() const
{
    return look().statusInk;
}

QString MiniRow::badgeText() const
{
    // An empty platform shows an en dash in the badge.
    return row_.platform.empty() ? QStringLiteral("\u2013") : toQString(row_.platform);
}

QString MiniRow::detail() const
{
    // Order of preference: the disambiguator, then the quoted title, then the command.
    if (row_.disambiguator)
        return toQString(*row_.disambiguator);
    if (row_.title)
        return QStringLiteral("\"") + toQString(*row_.title) + QStringLiteral("\"");
    // Without a title, rows of one folder would all read the same; the command tells them apart. It is
    // one line here, and the painter cuts it to the room left.
    if (row_.command)
        return toQString(*row_.command).simplified();
    return {};
}

QSize MiniRow::sizeHint() const
{
    // The height is the badge plus padding above and below, scaled. The width is only a hint,
    // since the size policy is Expanding.
    return {Fonts::scaled(300), Fonts::scaled(badgeSize + 2 * padY)};
}

QSize MiniRow::minimumSizeHint() const
{
    return {Fonts::scaled(badgeSize + 2 * padX), Fonts::scaled(badgeSize + 2 * padY)};
}

void MiniRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF area = rect();
    const bool rtl = isRightToLeft();
    // Lays a box of the given width from the leading edge, mirrored for right-to-left languages.
    const auto place = [&](qreal leading, qreal width, qreal top, qreal height) {
        // Example: in a 300-wide right-to-left row, a box 20 wide at leading offset 12 lands at x
        // = 268.
        const qreal x = rtl ? area.width() - leading - width : leading;
        return QRectF(x, top, width, height);
    };

    // Warm looks tint the whole row behind the badge and text.
    if (look().warm) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::emberBg());
        painter.drawRoundedRect(area, radius, radius);
    }

    // The drawn measures, grown with the desktop's font as the text is.
    const qreal inset = Fonts::scaled(qreal(padX));
    const qreal badgeSide = Fonts::scaled(qreal(badgeSize));
    const qreal gap = Fonts::scaled(qreal(spacing));
    const qreal midY = area.height() / 2;
    const QRectF badge = place(inset, badgeSide, midY - badgeSide / 2.0, badgeSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look().badgeFill);
    // The corner radius of the badge is not scaled, unlike its side.
    painter.drawRoundedRect(badge, badgeRadius, badgeRadius);
    painter.setFont(badgeFont());
    painter.setPen(look().badgeInk);
    painter.drawText(badge, Qt::AlignCenter, badgeText());

    // The status keeps its full width; the title line takes what is left and is cut at its end. Between
    // them lie the stack's two gaps around the flexible space.
    const QString& status = statusLook(row_.status).text;
    const QFontMetricsF statusMetrics(statusFont());
    const qreal statusWidth = statusMetrics.horizontalAdvance(status);
    // The box starts at width − inset − statusWidth from the leading edge, so it ends at the
    // trailing inset.
    const QRectF statusBox = place(area.width() - inset - statusWidth, statusWidth, 0, area.height());
    painter.setFont(statusFont());
    painter.setPen(look().statusInk);
    painter.drawText(statusBox, Qt::AlignVCenter | Qt::AlignLeading, status);

    const qreal titleStart = inset + badgeSide + gap;
    // Example: with width 320, inset 12, badge 24, gap 8 and status 60, titleStart is 44 and
    // titleWidth is 320 − 12 − 60 − 16 − 44 = 188. When the status leaves no room, the value is
    // clamped at 0.
    const qreal titleWidth = std::max(0.0, area.width() - inset - statusWidth - 2 * gap - titleStart);
    const QString destination = toQString(row_.destination);
    const QFontMetricsF destMetrics(destinationFont());
    const QFontMetricsF detailMetrics(detailFont());
    // Both texts share one baseline, centred on the larger one.
    const qreal baseline = midY + (destMetrics.ascent() - destMetrics.descent()) / 2;

    const qreal destFull = destMetrics.horizontalAdvance(destination);
    const QString shownDest = destMetrics.elidedText(destination, Qt::ElideRight, titleWidth);
    // destWidth is where the detail begins.
    const qreal destWidth = std::min(destFull, destMetrics.horizontalAdvance(shownDest));
    painter.setFont(destinationFont());
    painter.setPen(Theme::text());
    // place returns the box's left x, which is the drawing start in either direction.
    painter.drawText(QPointF(place(titleStart, destWidth, 0, 0).left(), baseline), shownDest);

    const QString more = detail();
    // The detail is drawn only when the destination fits whole; a cut destination leaves no room
    // for it.
    if (!more.isEmpty() && shownDest == destination) {
        const QString tail = QStringLiteral("  ") + more;
        const qreal room = titleWidth - destWidth;
        const QString shownTail = detailMetrics.elidedText(tail, Qt::ElideRight, room);
        // A tail cut down to spaces or a lone ellipsis is dropped instead of drawn.
        if (!shownTail.trimmed().isEmpty() && shownTail.trimmed() != QStringLiteral("\u2026")) {
            const qreal tailWidth = detailMetrics.horizontalAdvance(shownTail);
            painter.setFont(detailFont());
            painter.setPen(Theme::muted());
            painter.drawText(
                QPointF(place(titleStart + destWidth, tailWidth, 0, 0).left(), baseline), shownTail);
        }
    }
}

} // namespace ferrovel
