/*
 * Keeps the board's row views in step with the latest row list. setRows matches each incoming row
 * by id against rows_, moving a matched entry out (leaving a null slot) or creating a new view,
 * and moves whatever is left over into leaving_. tick advances every spring on the shared frame
 * grid and re-arms frame_ only while something still moves or fades. finish snaps everything to
 * rest when the list is hidden or animations are off. refit resizes the widget to sizeHint, which
 * counts rows still fading out.
 */
#include "board/RowList.h"

#include "board/RowView.h"
#include "widgets/FrameGrid.h"
#include "widgets/Motion.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace ferrovel {

// One row on the board: its view, a spring for its vertical place and a spring for its fade from 0
// to 1.
struct RowList::Entry
{
    RowView* view;
    Spring y;
    Spring fade;
};

RowList::RowList(TileScheduler& scheduler, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , scheduler_(scheduler)
    , clock_(clock)
    , frame_(clock.makeTimer())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

RowList::~RowList() = default;

// Rows are one row height plus spacing apart; with a row height of h, index 2 rests at 2h + 16.
int RowList::restingY(int index)
{
    return index * (RowView::rowHeight() + spacing);
}

void RowList::setRows(const std::vector<BoardRow>& rows, const std::map<std::string, std::int64_t>& pulses)
{
    const Ms now = clock_.monotonicMs();
    // Animate only what the user can see; a hidden board is simply brought up to date.
    const bool animate = isVisible() && animationsEnabled(this);

    std::vector<std::unique_ptr<Entry>> next;
    next.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BoardRow& row = rows[i];
        // Entries already taken for earlier rows are null here, so a repeated id in rows gets a
        // fresh view instead of sharing one.
        const auto found = std::find_if(rows_.begin(), rows_.end(),
            [&](const std::unique_ptr<Entry>& e) { return e && e->view->row().id == row.id; });
        std::unique_ptr<Entry> entry;
        const int y = restingY(static_cast<int>(i));
        if (found != rows_.end()) {
            entry = std::move(*found);
            // Only a changed target restarts the spring, so a row that keeps its place continues
            // any motion in progress.
            if (entry->y.target() != y) {
                if (animate)
                    entry->y.retarget(y, now);
                else
                    entry->y.jump(y);
            }
        } else {
            auto* view = new RowView(scheduler_, clock_, this);
            // Once a row has left the board its view is no longer the one found for its id, so a
            // click on it during its fade-out is dropped.
            connect(view, &RowView::activated, this, [this, view] {
                if (this->view(view->row().id) == view)
                    emit rowActivated(view->row());
            });
            // The y spring starts at the resting place, so a new row appears in place rather than
            // sliding in; only its fade animates, from 0 up to 1.
            entry.reset(new Entry {view, Spring(responseMs, dampingFraction, y),
                Spring(responseMs, dampingFraction, animate ? 0.0 : 1.0)});
            if (animate)
                entry->fade.retarget(1.0, now);
            view->setFade(entry->fade.value(now));
            view->resize(width(), RowView::rowHeight());
            view->move(0, y);
            view->show();
        }
        const auto pulse = pulses.find(row.id);
        entry->view->setRow(row, static_cast<int>(i), pulse == pulses.end() ? 0 : pulse->second);
        next.push_back(std::move(entry));
    }
    // What is left of the old list has gone from the board.
    for (std::unique_ptr<Entry>& gone : rows_) {
        if (!gone)
            continue;
        if (animate) {
            gone->fade.retarget(0.0, now);
            // Lowered so that rows sliding into its place are drawn over it, and taken out of the
            // focus chain.
            gone->view->lower();
            gone->view->setFocusPolicy(Qt::NoFocus);
            leaving_.push_back(std::move(gone));
        } else {
            delete gone->view;
        }
    }
    rows_ = std::move(next);
    // Tab walks the rows in board order, whenever each was made.
    for (std::size_t i = 1; i < rows_.size(); ++i)
        setTabOrder(rows_[i - 1]->view, rows_[i]->view);
    refit();
    tick();
}

void RowList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto at = std::find_if(rows_.begin(), rows_.end(),
        [](const std::unique_ptr<Entry>& entry) { return entry->view->hasFocus(); });
    // With no row focused the arrows behave as in any other widget.
    if (at == rows_.end()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The arrows stop at the first and the last row, as in a list.
    const auto i = at - rows_.begin();
    const auto next = event->key() == Qt::Key_Down ? i + 1 : i - 1;
    // Out of range means the first or last row already has the focus, so the key is consumed and
    // nothing moves.
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(rows_.size()))
        return;
    RowView* view = rows_[static_cast<std::size_t>(next)]->view;
    view->setFocus(event->key() == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    emit rowFocused(view);
}

void RowList::setPulses(const std::map<std::string, std::int64_t>& pulses)
{
    for (const std::unique_ptr<Entry>& entry : rows_) {
        const auto pulse = pulses.find(entry->view->row().id);
        entry->view->setRow(
            entry->view->row(), entry->view->index(), pulse == pulses.end() ? 0 : pulse->second);
    }
}

RowView* RowList::view(const std::string& id) const
{
    for (const std::unique_ptr<Entry>& entry : rows_) {
        if (entry->view->row().id == id)
            return entry->view;
    }
    return nullptr;
}

std::vector<RowView*> RowList::views() const
{
    std::vector<RowView*> out;
    for (const std::unique_ptr<Entry>& entry : rows_)
        out.push_back(entry->view);
    return out;
}

bool RowList::isMoving() const
{
    return frame_->isActive();
}

void RowList::tick()
{
    // Cancelling first keeps at most one frame pending, however often tick is called.
    frame_->cancel();
    if (!isVisible() || !animationsEnabled(this)) {
        finish();
        return;
    }
    const Ms now = clock_.monotonicMs();
    bool moving = false;
    for (const std::unique_ptr<Entry>& entry : rows_) {
        // A spring within a thousandth of its target is put there, so rows rest on whole positions.
        if (entry->y.settled(now))
            entry->y.jump(entry->y.target());
        if (entry->fade.settled(now))
            entry->fade.jump(entry->fade.target());
        entry->view->move(0, int(std::lround(entry->y.value(now))));
        entry->view->setFade(entry->fade.value(now));
        moving = moving || !entry->y.settled(now) || !entry->fade.settled(now);
    }
    const std::size_t before = leaving_.size();
    std::erase_if(leaving_, [&](const std::unique_ptr<Entry>& entry) {
        // A fade at or below zero also counts as done, so a spring that overshoots below zero does
        // not linger.
        if (entry->fade.settled(now) || entry->fade.value(now) <= 0.0) {
            delete entry->view;
            return true;
        }
        entry->view->setFade(entry->fade.value(now));
        return false;
    });
    // sizeHint counts leaving rows, so the widget can shrink once one has gone.
    if (leaving_.size() != before)
        refit();
    if (moving || !leaving_.empty())
        frame_->start(FrameGrid::after(now) - now, [this] { tick(); });
}

void RowList::finish()
{
    for (const std::unique_ptr<Entry>& entry : rows_) {
        entry->y.jump(entry->y.target());
        // Rows on the board always end fully shown, even if a fade-in was interrupted.
        entry->fade.jump(1.0);
        entry->view->move(0, int(entry->y.target()));
        entry->view->setFade(1.0);
    }
    for (const std::unique_ptr<Entry>& entry : leaving_)
        delete entry->view;
    const bool hadLeaving = !leaving_.empty();
    leaving_.clear();
    if (hadLeaving)
        refit();
}

void RowList::refit()
{
    updateGeometry();
    resize(width(), sizeHint().height());
}

QSize RowList::sizeHint() const
{
    // With three rows of height h the bottom is 2(h + 8) + h = 3h + 16, and the hint is 3h + 20
    // with padding.
    int bottom = rows_.empty() ? 0 : restingY(static_cast<int>(rows_.size()) - 1) + RowView::rowHeight();
    // A leaving row keeps its place until it has faded.
    for (const std::unique_ptr<Entry>& entry : leaving_)
        bottom = std::max(bottom, int(entry->y.target()) + RowView::rowHeight());
    return {RowView::minimumRowWidth(), bottom + bottomPadding};
}

QSize RowList::minimumSizeHint() const
{
    // The list keeps its full height; it never squeezes rows below their stacked size.
    return sizeHint();
}

void RowList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Leaving views are resized too, since they stay visible until their fade ends.
    for (const std::unique_ptr<Entry>& entry : rows_)
        entry->view->resize(width(), RowView::rowHeight());
    for (const std::unique_ptr<Entry>& entry : leaving_)
        entry->view->resize(width(), RowView::rowHeight());
}

void RowList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Resumes any motion that hideEvent cut short.
    tick();
}

void RowList::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    frame_->cancel();
    finish();
}

} // namespace ferrovel
