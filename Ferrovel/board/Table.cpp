#include "board/Table.h"

#include "board/Columns.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "theme/Theme.h"
#include "widgets/Fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace ferrovel {

namespace {

constexpr int sideMargin = 36;
constexpr int headingTop = 24;
constexpr int headingBottom = 10;
// The strip under the list that says how many rows are below it.
constexpr int footHeight = 30;

QFont headingFont()
{
    return Fonts::mono(11, QFont::Normal, 1.5);
}

// A small amber tab over the edge of the list; clicks go through it to the rows.
QLabel* makeMarker(QWidget* parent)
{
    auto* marker = new QLabel(parent);
    marker->setFont(Fonts::mono(11, QFont::Normal, 1.5));
    marker->setAlignment(Qt::AlignCenter);
    marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    marker->setContentsMargins(14, 5, 14, 5);
    marker->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                                         " border-radius: 11px; }")
                              .arg(Theme::amber().name(), Theme::emberBg().name(), Theme::emberLn().name()));
    marker->hide();
    return marker;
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
    moreBelow_ = makeMarker(this);
    moreAbove_ = makeMarker(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &Table::updateMarkers);
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &Table::updateMarkers);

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
    std::set<std::string> waitedBefore;
    for (const BoardRow& row : shown_) {
        if (row.status == TrainStatus::ferrovel)
            waitedBefore.insert(row.id);
    }
    shown_ = rows;
    rows_->setRows(rows, pulses);
    rows_->resize(scroll_->viewport()->width(), rows_->sizeHint().height());

    // An agent that has just begun to wait is the one thing the board is for: bring its row into view,
    // at its resting place (it may still be sliding there).
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].status != TrainStatus::ferrovel || waitedBefore.contains(rows[i].id))
            continue;
        const int top = RowList::restingY(static_cast<int>(i));
        const int bottom = top + RowView::rowHeight();
        QScrollBar* bar = scroll_->verticalScrollBar();
        const int seen = scroll_->viewport()->height();
        if (top < bar->value())
            bar->setValue(top);
        else if (bottom + RowList::bottomPadding > bar->value() + seen)
            bar->setValue(bottom + RowList::bottomPadding - seen);
        break;
    }
    updateMarkers();
}

void Table::updateMarkers()
{
    const int top = scroll_->verticalScrollBar()->value();
    const int bottom = top + scroll_->viewport()->height();
    int above = 0;
    int below = 0;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const int rowTop = RowList::restingY(static_cast<int>(i));
        // A row cut at the edge counts as out of sight: its status word may be the part cut off.
        if (rowTop + RowView::rowHeight() > bottom)
            ++below;
        else if (rowTop < top)
            ++above;
    }
    below_ = below;
    above_ = above;
    moreBelow_->setText(tr("\u25BC %1 MORE BELOW").arg(below));
    moreAbove_->setText(tr("\u25B2 %1 MORE ABOVE").arg(above));
    moreBelow_->setVisible(below > 0);
    moreAbove_->setVisible(above > 0);
    placeMarkers();
}

void Table::placeMarkers()
{
    // Neither marker covers a row: the one above sits in the headings' line, between DESTINATION and
    // PLAT; the one below in a strip of its own under the list, made only while there is more below.
    const int foot = below_ > 0 ? footHeight : 0;
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()); box && box->contentsMargins().bottom() != foot) {
        box->setContentsMargins(sideMargin, headingsHeight(), sideMargin, foot);
        box->activate();
    }
    const std::vector<int> x = headingX();
    moreAbove_->adjustSize();
    moreAbove_->move(
        (x[1] + x[2]) / 2 - moreAbove_->width() / 2, headingsHeight() - moreAbove_->height() - 4);
    moreBelow_->adjustSize();
    moreBelow_->move(width() / 2 - moreBelow_->width() / 2,
        height() - footHeight + (footHeight - moreBelow_->height()) / 2);
    moreAbove_->raise();
    moreBelow_->raise();
}

void Table::setPulses(const std::map<std::string, std::int64_t>& pulses)
{
    rows_->setPulses(pulses);
}

std::vector<int> Table::headingX() const
{
    // The rows stand between the side margins, so their columns are the headings' shifted by one margin.
    const Columns columns = Columns::of(width() - 2 * sideMargin);
    return {sideMargin + columns.time, sideMargin + columns.destination, sideMargin + columns.platform,
        sideMargin + columns.status};
}

bool Table::eventFilter(QObject* watched, QEvent* event)
{
    // The rows are as wide as the visible area and as tall as they need; the scroll area does the rest.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        rows_->resize(scroll_->viewport()->width(), rows_->sizeHint().height());
        updateMarkers();
    }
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
    const QString titles[] = {tr("TIME"), tr("DESTINATION"), tr("PLAT", "platform"), tr("STATUS")};
    for (std::size_t i = 0; i < x.size(); ++i)
        painter.drawText(QPointF(x[i], baseline), titles[i]);
}

} // namespace ferrovel
