/*
 * Turns changes in the board's rows into one screen-reader notice. follow() runs at construction
 * and on every rowsChanged, compares the waits present now with those seen on the last pass, and
 * shows the notice for the new ones. waiting_ holds every wait seen on the last pass, and told_
 * holds the waits the shown notice speaks of. The notice is hidden once none of the told waits is
 * still waiting.
 */
#include "shell/WaitingNotice.h"

#include "core/TrainStatus.h"
#include "model/UIModel.h"
#include "platform/QtText.h"
#include "shell/AccessibleWindows.h"

#include <QStringList>

#include <algorithm>

namespace ferrovel {

namespace {

bool waits(const BoardRow& row)
{
    return row.status == TrainStatus::ferrovel;
}

// The train as a person names it: its folder and, when it has one, its title.
QString trainName(const BoardRow& row)
{
    QString name = toQString(row.destination);
    if (row.title && !row.title->empty())
        name += QStringLiteral(", ") + toQString(*row.title);
    return name;
}

} // namespace

WaitingNotice::WaitingNotice(UIModel& ui, AccessibleNotice& notice, QObject* parent)
    : QObject(parent)
    , ui_(ui)
    , notice_(notice)
{
    connect(&ui_, &UIModel::rowsChanged, this, &WaitingNotice::follow);
    follow();
}

std::optional<WaitingNotice::Words> WaitingNotice::wordsFor(const std::vector<BoardRow>& started)
{
    if (started.empty())
        return std::nullopt;
    if (started.size() == 1) {
        const BoardRow& row = started.front();
        const QString sub = toQString(row.sub);
        const QString detail
            = row.platform.empty() ? sub : tr("Platform %1. %2").arg(toQString(row.platform), sub);
        // Example: destination "api", title "Fix login", platform "3" and sub "Runs tests" give
        // the text "api, Fix login needs you" and the detail "Platform 3. Runs tests".
        return Words {tr("%1 needs you").arg(trainName(row)), detail.trimmed()};
    }
    QStringList each;
    for (const BoardRow& row : started)
        each << (row.platform.empty() ? trainName(row)
                                      : tr("%1, platform %2").arg(trainName(row), toQString(row.platform)));
    return Words {tr("%n agents need you", nullptr, int(started.size())), each.join(QStringLiteral("; "))};
}

void WaitingNotice::follow()
{
    std::set<Wait> now;
    std::vector<BoardRow> started;
    std::set<Wait> startedWaits;
    for (const BoardRow& row : ui_.rows()) {
        if (!waits(row))
            continue;
        // A row with no waitingSince counts from 0, so it stays one and the same wait across
        // passes until it stops waiting.
        const Wait wait {row.id, row.waitingSince.value_or(0)};
        now.insert(wait);
        if (!waiting_.contains(wait)) {
            started.push_back(row);
            startedWaits.insert(wait);
        }
    }
    waiting_ = std::move(now);
    if (const auto words = wordsFor(started)) {
        // told_ is replaced, not extended: the notice now speaks only of these new waits, so older
        // waits no longer keep it shown.
        told_ = std::move(startedWaits);
        notice_.show(words->text, words->detail);
        return;
    }
    // Once none of the agents it told of waits any more, the notice has nothing left to say.
    const bool stillTrue
        = std::any_of(told_.begin(), told_.end(), [this](const Wait& w) { return waiting_.contains(w); });
    if (!stillTrue) {
        told_.clear();
        notice_.hide();
    }
}

} // namespace ferrovel
