#include "board/Table.h"

#include "board/BoardFonts.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "theme/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace ferrovel {

namespace {

constexpr int sideMargin = 36;
constexpr int headingTop = 24;
constexpr int headingBottom = 10;

QFont headingFont()
{
    return BoardFonts::mono(11, 1.5);
}

} // namespace

Table::Table(TileScheduler& scheduler, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , scroll_(new QScrollArea(this))
    , rows_(new RowList(scheduler, clock))
{
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(rows_);
    rows_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    // Tab goes to the rows themselves; a click on the board still lets the keys scroll it.
    scroll_->setFocusPolicy(Qt::ClickFocus);
    connect(rows_, &RowList::rowFocused, this,
        [this](RowView* view) { scroll_->ensureWidgetVisible(view, 0, RowList::spacing); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sideMargin, headingsHeight(), sideMargin, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int Table::headingsHeight()
{
    return headingTop + int(std::ceil(QFontMetricsF(headingFont()).height())) + headingBottom;
}

void Table::setRows(const std::vector<BoardRow>& rows, const std::map<std::string, std::int64_t>& pulses)
{
    rows_->setRows(rows, pulses);
}

void Table::setPulses(const std::map<std::string, std::int64_t>& pulses)
{
    rows_->setPulses(pulses);
}

std::vector<int> Table::headingX() const
{
    const int left = sideMargin + RowView::padX;
    const int right = width() - sideMargin - RowView::padX;
    const int status = right - RowView::statusWidth;
    const int platform = status - RowView::columnGap - RowView::platformWidth;
    return {left, left + RowView::timeWidth + RowView::columnGap, platform, status};
}

bool Table::eventFilter(QObject* watched, QEvent* event)
{
    // The rows are as wide as the visible area and as tall as they need; the scroll area does the rest.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        rows_->resize(scroll_->viewport()->width(), rows_->sizeHint().height());
    return QWidget::eventFilter(watched, event);
}

void Table::paintEvent(QPaintEvent* event)
{
    // The rows' animations repaint small rectangles below the headings many times a second; the headings
    // are laid out again only when they are uncovered.
    if (!event->rect().intersects(QRect(0, 0, width(), headingsHeight())))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(headingFont());
    painter.setPen(Theme::label());
    const qreal baseline = headingTop + QFontMetricsF(headingFont()).ascent();
    const std::vector<int> x = headingX();
    const QString titles[] = {QStringLiteral("TIME"), QStringLiteral("DESTINATION"), QStringLiteral("PLAT"),
        QStringLiteral("STATUS")};
    for (std::size_t i = 0; i < x.size(); ++i)
        painter.drawText(QPointF(x[i], baseline), titles[i]);
}

} // namespace ferrovel
