/*
 * Holds the board's display state, with one change signal for each part. Each setter stores the
 * value only if it differs and emits only then, so pushing an unchanged state redraws nothing. The
 * running and waiting counts are not stored; they are counted from the rows on each call. Pulses
 * are a per-row counter map: addPulse bumps one entry, and keepPulsesOf drops entries for rows
 * that are gone.
 */
#include "model/UIModel.h"

#include <algorithm>

namespace ferrovel {

namespace {

// Stores value into field and reports whether it changed; equal values are still stored, as the value
// types compare by all their fields.
template<typename T>
bool assign(T& field, T value)
{
    // Equal values return before the store, so the field keeps what it held and no signal follows.
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

UIModel::UIModel(QObject* parent)
    : QObject(parent)
{
}

// An id with no pulse entry reads as 0, the same as one never pulsed.
std::int64_t UIModel::pulse(const std::string& id) const
{
    auto it = pulses_.find(id);
    return it == pulses_.end() ? 0 : it->second;
}

// Counted from rows_ on each call, so it stays in step with the last setRows without a separate
// field.
int UIModel::running() const
{
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const BoardRow& r) { return !isFinished(r.status); }));
}

int UIModel::needsYou() const
{
    return static_cast<int>(std::count_if(
        rows_.begin(), rows_.end(), [](const BoardRow& r) { return r.status == TrainStatus::ferrovel; }));
}

void UIModel::setRows(std::vector<BoardRow> rows)
{
    if (assign(rows_, std::move(rows)))
        emit rowsChanged();
}

void UIModel::setClock(std::string clock)
{
    if (assign(clock_, std::move(clock)))
        emit clockChanged();
}

void UIModel::setDateText(std::string text)
{
    if (assign(dateText_, std::move(text)))
        emit dateTextChanged();
}

void UIModel::setMicBusy(bool busy)
{
    if (assign(micBusy_, busy))
        emit micBusyChanged();
}

void UIModel::setSoundMissing(bool missing)
{
    if (assign(soundMissing_, missing))
        emit soundMissingChanged();
}

// Comparing optionals counts a change between empty and set, as well as between two set times.
void UIModel::setMutedUntil(std::optional<double> until)
{
    if (assign(mutedUntil_, until))
        emit mutedUntilChanged();
}

void UIModel::setLastTime(std::string time)
{
    if (assign(lastTime_, std::move(time)))
        emit lastTimeChanged();
}

void UIModel::setLastParts(std::vector<TranscriptPart> parts)
{
    if (assign(lastParts_, std::move(parts)))
        emit lastPartsChanged();
}

void UIModel::setLastSilence(std::optional<std::string> silence)
{
    if (assign(lastSilence_, std::move(silence)))
        emit lastSilenceChanged();
}

void UIModel::setPulses(std::map<std::string, std::int64_t> pulses)
{
    if (assign(pulses_, std::move(pulses)))
        emit pulsesChanged();
}

// Removes each pulse whose id matches no row and emits nothing. For example, pulses {a:2, b:1}
// with rows [a] become {a:2}. The check walks all rows for each pulse.
void UIModel::keepPulsesOf(const std::vector<BoardRow>& rows)
{
    std::erase_if(pulses_, [&rows](const auto& pulse) {
        return std::none_of(
            rows.begin(), rows.end(), [&](const BoardRow& row) { return row.id == pulse.first; });
    });
}

// A new id starts at 1 through the map's default 0. The signal is emitted on every call, with no
// change test.
void UIModel::addPulse(const std::string& id)
{
    ++pulses_[id];
    emit pulsesChanged();
}

void UIModel::setToday(DayStats today)
{
    if (assign(today_, std::move(today)))
        emit todayChanged();
}

} // namespace ferrovel
