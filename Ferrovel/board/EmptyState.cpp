/*
 * Builds the no-trains view: a centred tile row spelling the translated title, a wrapping
 * sentence, and a group of four statistic cards, held in the middle between two equal stretches.
 * setToday writes the day's counters into the cards, renames the group for screen readers and
 * shows the group only when the day is not empty. The constructor calls it with default stats, so
 * the cards are filled before any model update.
 */
#include "board/EmptyState.h"

#include "board/AccessibleLeaf.h"
#include "board/Stat.h"
#include "theme/Theme.h"
#include "tiles/TileRow.h"
#include "widgets/Fonts.h"
#include "widgets/Label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ferrovel {

EmptyState::EmptyState(TileScheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , title_(new TileRow(scheduler, this))
    , sentence_(makeLabel(tr("No trains running. The voice calls you when one needs you."), Fonts::system(15),
          Theme::muted(), this))
    , stats_(new QWidget(this))
    , cards_ {new Stat(tr("TODAY"), Theme::text(), stats_),
          new Stat(tr("DEPARTED"), Theme::greenFg(), stats_),
          new Stat(tr("CANCELLED"), Theme::redFg(), stats_), new Stat(tr("CALLS"), Theme::emberHi(), stats_)}
{
    title_->setSize(TileSize::platform);
    title_->setTileStyle(TileStyle::quiet());
    title_->setSpacing(3);
    // One tile per letter of the title in the user's language ("ALLES RUHIG" has two more than English).
    const QString title = tr("ALL QUIET");
    title_->setCount(int(title.size()));
    title_->setText(title);
    title_->setAccessibleName(tr("All quiet"));
    markAccessibleLeaf(title_);

    sentence_->setWordWrap(true);
    sentence_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* cards = new QHBoxLayout(stats_);
    cards->setContentsMargins(0, 10, 0, 0);
    cards->setSpacing(10);
    for (Stat* card : cards_)
        cards->addWidget(card, 0, Qt::AlignTop);
    markAccessibleLeaf(stats_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 0, 36, 0);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(sentence_);
    layout->addWidget(stats_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setToday(DayStats());
}

QString EmptyState::statsLabel(const DayStats& today)
{
    // Each arg fills the lowest remaining placeholder, so the four values land in the order %1 to
    // %4.
    return tr("Today: %1 runs, %2 departed, %3 cancelled, %4 calls")
        .arg(today.runs())
        .arg(today.departed)
        .arg(today.cancelled)
        .arg(today.calls);
}

void EmptyState::setToday(const DayStats& today)
{
    const std::int64_t runs = today.runs();
    // Only the runs card gets a unit word, singular for exactly one: 1 gives "run", while 0 and 2
    // give "runs".
    cards_[0]->setValue(QString::number(runs), runs == 1 ? tr("run") : tr("runs"));
    cards_[1]->setValue(QString::number(today.departed));
    cards_[2]->setValue(QString::number(today.cancelled));
    cards_[3]->setValue(QString::number(today.calls));
    stats_->setAccessibleName(statsLabel(today));
    // The counters and the accessible name are updated even while the group is hidden, so they are
    // current when it appears again.
    stats_->setVisible(!today.isEmpty());
}

} // namespace ferrovel
