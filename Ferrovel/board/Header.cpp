/*
 * Builds the board's top strip: a five-tile split-flap clock with the date label under it on the
 * left, and the RUNNING and NEEDS YOU cards on the right, with a stretch between them. The clock
 * row and both cards are single accessible elements, so each setter changes the accessible name as
 * well as the visible text. The constructor shows --:-- and zero counts until the board's first
 * refresh.
 */
#include "board/Header.h"

#include "board/AccessibleLeaf.h"
#include "board/Card.h"
#include "drawing/Palette.h"
#include "theme/Theme.h"
#include "tiles/TileRow.h"
#include "widgets/Fonts.h"
#include "widgets/Label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace ferrovel {

Header::Header(TileScheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , clock_(new TileRow(scheduler, this))
    , date_(makeLabel(QString(), Fonts::system(13, QFont::Normal, 1.1), Theme::muted(), this))
    , runningNumber_(makeLabel(QStringLiteral("0"), Fonts::mono(24), Theme::text()))
    , needsYouNumber_(makeLabel(QStringLiteral("0"), Fonts::mono(24), Theme::emberHi()))
    , running_(new Card(tr("RUNNING"), Theme::muted(), Theme::chip(), Theme::line(), runningNumber_, this))
    , needsYou_(new Card(tr("NEEDS YOU"), Palette::emberSoft.colour(), Theme::emberBg(),
          Palette::emberEdge.colour(), needsYouNumber_, this))
{
    clock_->setSize(TileSize::clock);
    clock_->setTileStyle(TileStyle::clock());
    clock_->setSpacing(3);
    // Five tiles hold an HH:MM text such as 09:41 exactly.
    clock_->setCount(5);
    // The clock is shown at once; a millisecond keeps its first flip after the first frame.
    clock_->setAppearDelayMs(1);
    markAccessibleLeaf(clock_);
    markAccessibleLeaf(running_);
    markAccessibleLeaf(needsYou_);
    running_->setAccessibleName(tr("Running: %1").arg(0));
    needsYou_->setAccessibleName(tr("Needs you: %1").arg(0));

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(10);
    left->addWidget(clock_, 0, Qt::AlignLeft);
    left->addWidget(date_, 0, Qt::AlignLeft);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(36, 26, 36, 0);
    layout->setSpacing(32);
    layout->addLayout(left);
    layout->addStretch(1);
    auto* cards = new QHBoxLayout;
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    cards->addWidget(running_, 0, Qt::AlignBottom);
    cards->addWidget(needsYou_, 0, Qt::AlignBottom);
    layout->addLayout(cards);
    // Aligning both groups to the bottom keeps their lower edges level when one group is taller
    // than the other.
    layout->setAlignment(left, Qt::AlignBottom);
    layout->setAlignment(cards, Qt::AlignBottom);
    setClock(QStringLiteral("--:--"));
}

void Header::setClock(const QString& clock)
{
    clock_->setText(clock);
    // In English, 09:41 is read as "Time 09:41".
    clock_->setAccessibleName(tr("Time %1").arg(clock));
}

void Header::setDate(const QString& date)
{
    // The locale upper-cases its own letters (a Turkish i keeps its dot).
    date_->setText(QLocale().toUpper(date));
}

void Header::setCounts(int running, int needsYou)
{
    runningNumber_->setText(QString::number(running));
    needsYouNumber_->setText(QString::number(needsYou));
    // Each card is read as its number and title together; the change of name is what a screen reader hears.
    running_->setAccessibleName(tr("Running: %1").arg(running));
    needsYou_->setAccessibleName(tr("Needs you: %1").arg(needsYou));
}

} // namespace ferrovel
