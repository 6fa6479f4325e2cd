#include "board/RowView.h"

#include "board/AccessibleLeaf.h"
#include "board/Card.h"
#include "board/Columns.h"
#include "board/StatusLook.h"
#include "theme/Theme.h"
#include "tiles/FlapTile.h"
#include "tiles/LayerBlink.h"
#include "tiles/TileRow.h"
#include "widgets/Fonts.h"
#include "widgets/PlainToolTip.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace ferrovel {

namespace {

QFont destinationFont()
{
    return Fonts::system(20, QFont::Medium);
}

QFont titleFont()
{
    return Fonts::system(15);
}

QFont subFont()
{
    return Fonts::mono(13);
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The first user-perceived character of a text, or an en dash when it is empty.
QString platformCharacter(const QString& platform)
{
    if (platform.isEmpty())
        return QString(QChar(0x2013));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, platform);
    const qsizetype end = finder.toNextBoundary();
    return platform.left(end > 0 ? end : 1);
}

qreal firstLineHeight()
{
    return QFontMetricsF(destinationFont()).height();
}

qreal textHeight()
{
    return firstLineHeight() + 3 + QFontMetricsF(subFont()).height();
}

// The ring of the focused row, in the ember of every other focused control, over the box's own outline.
void paintFocusRing(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Theme::emberHi(), 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 13, 13);
    painter.restore();
}

} // namespace

RowView::RowView(TileScheduler& scheduler, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , time_(new TileRow(scheduler, this))
    , platform_(new FlapTile(scheduler, this))
    , blink_(new LayerBlink(clock, this))
    , status_(new TileRow(scheduler))
{
    time_->setSize(TileSize::small);
    time_->setTileStyle(TileStyle::dark());
    time_->setSpacing(Columns::tileSpacing);
    time_->setCount(5);
    platform_->setSize(TileSize::platform);
    status_->setSize(TileSize::medium);
    status_->setSpacing(Columns::tileSpacing);
    status_->setCount(9);
    blink_->setContent(status_);
    blink_->setFixedSize(Columns::statusWidth(), Columns::statusHeight());
    markAccessibleLeaf(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Keyboard users reach rows with Tab and the arrow keys; a click does not leave a ring behind.
    setFocusPolicy(Qt::TabFocus);
}

int RowView::rowHeight()
{
    const qreal content = std::max<qreal>(
        {textHeight(), qreal(metrics(TileSize::platform).height), qreal(Columns::statusHeight())});
    return int(std::ceil(content)) + 2 * Columns::padY();
}

QSize RowView::sizeHint() const
{
    return {Columns::rowWidth(Fonts::scaled(200)), rowHeight()};
}

int RowView::minimumRowWidth()
{
    return Columns::rowWidth(Fonts::scaled(40));
}

QSize RowView::minimumSizeHint() const
{
    return {minimumRowWidth(), rowHeight()};
}

QString RowView::accessibleLabel(const BoardRow& row)
{
    QString label = qs(row.destination);
    if (row.title && !row.title->empty())
        label += QStringLiteral(", ") + qs(*row.title);
    // The status word is the board's own and is read as it is shown.
    label += tr(", platform %1, %2. %3").arg(qs(row.platform), statusLook(row.status).text, qs(row.sub));
    return label;
}

bool RowView::showsTitle() const
{
    return !row_.disambiguator && row_.title && !row_.title->empty();
}

QString RowView::firstLine() const
{
    QString line = qs(row_.destination);
    if (showsTitle())
        line += QStringLiteral("  \"") + qs(*row_.title) + QStringLiteral("\"");
    return line;
}

void RowView::setRow(const BoardRow& row, int index, std::int64_t pulse)
{
    // The board hands every row to its view on every change of any; most are as they were.
    if (!first_ && index == index_ && pulse == pulse_ && row == row_)
        return;
    pulse_ = pulse;
    const Ms d = rowDelayMs * std::max(0, index);
    if (index != index_) {
        index_ = index;
        // Only a tile not yet shown uses its delay, so this staggers the board's first drawing alone.
        time_->setAppearDelayMs(d);
        platform_->setAppearDelayMs(d + 20);
        status_->setAppearDelayMs(d + 40);
    }
    const bool textChanged = first_ || row.destination != row_.destination || row.title != row_.title
        || row.disambiguator != row_.disambiguator || row.sub != row_.sub;
    const bool styleChanged = first_ || row.status != row_.status;
    row_ = row;

    if (styleChanged) {
        style_ = statusLook(row_.status).row;
        platform_->setTileStyle(style_.platform);
        status_->setTileStyle(style_.status);
        blink_->setActive(style_.blink);
        applyOpacity();
    }
    time_->setText(qs(row_.time));
    platform_->setCharacter(platformCharacter(qs(row_.platform)));
    status_->setText(statusLook(row_.status).text);
    status_->setPulse(pulse);
    setAccessibleName(accessibleLabel(row_));
    first_ = false;
    if (textChanged || styleChanged)
        update();
}

void RowView::setFade(qreal fade)
{
    fade = std::clamp<qreal>(fade, 0.0, 1.0);
    if (fade == fade_)
        return;
    fade_ = fade;
    applyOpacity();
}

qreal RowView::opacity() const
{
    return style_.opacity * fade_;
}

void RowView::applyOpacity()
{
    const qreal o = opacity();
    // The status column stands on the row's plain fill, so the blink can paint that itself and spare the
    // row and the board behind it a repaint per frame; not inside the effect, which composes it otherwise.
    blink_->setBackdrop(o >= 1.0 ? style_.bg : QColor());
    // A fully opaque row draws straight to the window; the effect costs an offscreen pass per repaint.
    if (o >= 1.0) {
        if (effect_)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect_) {
        effect_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect_);
    }
    effect_->setOpacity(o);
}

QRect RowView::textRect() const
{
    const Columns columns = Columns::of(width());
    return QRect(columns.destination, 0, std::max(0, columns.destinationEnd - columns.destination), height());
}

void RowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void RowView::place()
{
    const int h = height();
    const TileMetrics small = metrics(TileSize::small);
    const TileMetrics plat = metrics(TileSize::platform);
    const Columns columns = Columns::of(width());
    time_->resize(time_->sizeHint());
    time_->move(columns.time, (h - small.height) / 2);
    platform_->move(columns.platform, (h - plat.height) / 2);
    blink_->move(columns.status, (h - Columns::statusHeight()) / 2);
}

void RowView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    Card::paintBox(painter, rect(), 14, style_.bg, style_.line, event->rect());
    if (hasFocus())
        paintFocusRing(painter, rect());

    const QRect text = textRect();
    // Tiles repaint their own small rectangles many times a second; the text only when it is uncovered.
    if (!event->rect().intersects(text) || text.width() <= 0)
        return;
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(text);
    const QFontMetricsF dest(destinationFont());
    const QFontMetricsF title(titleFont());
    const QFontMetricsF sub(subFont());
    const qreal top = (height() - textHeight()) / 2.0;
    const qreal baseline = top + dest.ascent();
    const qreal available = text.width();

    // One line, cut at its end: the destination first, then as much of the quoted title as fits.
    const QString destination = qs(row_.destination);
    const qreal destWidth = dest.horizontalAdvance(destination);
    painter.setFont(destinationFont());
    painter.setPen(Theme::text());
    if (destWidth > available || !showsTitle()) {
        painter.drawText(
            QPointF(text.left(), baseline), dest.elidedText(destination, Qt::ElideRight, available));
    } else {
        painter.drawText(QPointF(text.left(), baseline), destination);
        const QString quoted = QStringLiteral("  \"") + qs(*row_.title) + QStringLiteral("\"");
        painter.setFont(titleFont());
        painter.setPen(Theme::muted());
        painter.drawText(QPointF(text.left() + destWidth, baseline),
            title.elidedText(quoted, Qt::ElideRight, available - destWidth));
    }

    painter.setFont(subFont());
    painter.setPen(style_.subFg);
    painter.drawText(QPointF(text.left(), top + dest.height() + 3 + sub.ascent()),
        sub.elidedText(qs(row_.sub), Qt::ElideRight, available));
}

void RowView::setTerminalNote(bool raisable, const QString& text)
{
    if (raisable == raisable_ && text == note_)
        return;
    raisable_ = raisable;
    note_ = text;
    if (raisable_)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setToolTip(plainToolTip(note_));
    setAccessibleDescription(note_);
}

void RowView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    if (pressed_)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void RowView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the row before its release is no click.
    const bool click
        = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit activated();
    else
        QWidget::mouseReleaseEvent(event);
}

void RowView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        emit activated();
        return;
    }
    // The arrow keys go to the list, which moves the focus to the next row.
    QWidget::keyPressEvent(event);
}

void RowView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void RowView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace ferrovel
