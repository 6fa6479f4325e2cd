/*
 * Checks UIModel on its own: its empty defaults, that each setter emits only its own change signal
 * and only when the value differs, the running and needs-you counts derived from row statuses, and
 * per-train pulse counts. SignalCounter connects every change signal to a counter in a map keyed
 * by field name, so a test can check both one field's count and the total across all fields.
 */
#include "model/UIModel.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace ferrovel;

namespace {

// Counts the change signals of every field, by name.
struct SignalCounter
{
    explicit SignalCounter(UIModel& m)
    {
        watch(m, &UIModel::rowsChanged, "rows");
        watch(m, &UIModel::clockChanged, "clock");
        watch(m, &UIModel::dateTextChanged, "dateText");
        watch(m, &UIModel::micBusyChanged, "micBusy");
        watch(m, &UIModel::mutedUntilChanged, "mutedUntil");
        watch(m, &UIModel::lastTimeChanged, "lastTime");
        watch(m, &UIModel::lastPartsChanged, "lastParts");
        watch(m, &UIModel::lastSilenceChanged, "lastSilence");
        watch(m, &UIModel::pulsesChanged, "pulses");
        watch(m, &UIModel::todayChanged, "today");
    }
    template<typename Signal>
    void watch(UIModel& m, Signal signal, const char* name)
    {
        // The slot captures this, so the counter must stay alive for as long as the model can
        // emit.
        QObject::connect(&m, signal, [this, name] { ++counts[name]; });
    }
    int total() const
    {
        int n = 0;
        for (const auto& [name, count] : counts)
            n += count;
        return n;
    }
    std::map<std::string, int> counts;
};

// Only id, status and destination are set, so a test can change one other field and see the row
// compare unequal.
BoardRow row(std::string id, TrainStatus status)
{
    BoardRow r;
    r.id = std::move(id);
    r.status = status;
    r.destination = "make";
    return r;
}

} // namespace

TEST(UIModel, StartsEmptyWithTheDashedClock)
{
    UIModel m;
    EXPECT_TRUE(m.rows().empty());
    EXPECT_EQ(m.clock(), "--:--");
    EXPECT_EQ(m.dateText(), "");
    EXPECT_EQ(m.lastTime(), "");
    EXPECT_FALSE(m.micBusy());
    EXPECT_FALSE(m.mutedUntil());
    EXPECT_FALSE(m.lastSilence());
    EXPECT_TRUE(m.pulses().empty());
    EXPECT_EQ(m.today(), DayStats());
    EXPECT_TRUE(m.today().day.empty());
    EXPECT_EQ(m.running(), 0);
    EXPECT_EQ(m.needsYou(), 0);
    EXPECT_EQ(m.pulse("anything"), 0);
}

TEST(UIModel, EqualWritesAreSilentAndEachFieldSignalsOnlyItself)
{
    UIModel m;
    SignalCounter c(m);

    m.setRows({row("a", TrainStatus::onTime)});
    EXPECT_EQ(c.counts["rows"], 1);
    m.setRows({row("a", TrainStatus::onTime)});
    // Rows are compared by value; an identical list emits nothing.
    EXPECT_EQ(c.counts["rows"], 1) << "an equal list must not notify";
    BoardRow changed = row("a", TrainStatus::onTime);
    changed.sub = "ran 2 min";
    m.setRows({changed});
    EXPECT_EQ(c.counts["rows"], 2) << "one field of one row changed";
    // The total so far is the two rows signals and nothing else.
    EXPECT_EQ(c.total(), 2) << "writing rows tells no other field";

    // The model starts unmuted, so writing nullopt is no change.
    m.setMutedUntil(std::nullopt);
    EXPECT_EQ(c.counts["mutedUntil"], 0);
    m.setMutedUntil(1'700'000'000.0);
    m.setMutedUntil(1'700'000'000.0);
    EXPECT_EQ(c.counts["mutedUntil"], 1);
    m.setMutedUntil(std::nullopt);
    EXPECT_EQ(c.counts["mutedUntil"], 2);

    m.setClock("--:--");
    m.setLastSilence(std::nullopt);
    m.setToday(DayStats());
    m.setLastParts({});
    // The four signals counted are the two from rows and the two from mutedUntil. The four writes
    // of default values add none.
    EXPECT_EQ(c.total(), 4) << "writes of the values already held notify nobody";

    DayStats today("2026-12-17");
    m.setToday(today);
    today.calls = 1;
    m.setToday(today);
    m.setLastSilence(std::string("MUTED"));
    m.setLastSilence(std::string("MUTED"));
    m.setLastParts({TranscriptPart {"Platform ", false}, TranscriptPart {"three", true}});
    m.setLastParts({TranscriptPart {"Platform ", false}, TranscriptPart {"three", false}});
    EXPECT_EQ(c.counts["today"], 2);
    EXPECT_EQ(c.counts["lastSilence"], 1);
    // The two part lists differ only in the emphasis flag of the second part, and that alone
    // counts as a change.
    EXPECT_EQ(c.counts["lastParts"], 2) << "emphasis is part of a transcript part's value";
}

TEST(UIModel, RunningAndNeedsYouCountFromTheRowStatuses)
{
    UIModel m;
    m.setRows({row("1", TrainStatus::boarding), row("2", TrainStatus::onTime),
        row("3", TrainStatus::ferrovel), row("4", TrainStatus::departed), row("5", TrainStatus::cancelled),
        row("6", TrainStatus::stopped)});
    // Among the six statuses here, running counts three and needsYou counts one.
    EXPECT_EQ(m.running(), 3);
    EXPECT_EQ(m.needsYou(), 1);
}

TEST(UIModel, PulsesCountPerTrainAndMissingIdsReadZero)
{
    UIModel m;
    SignalCounter c(m);
    m.addPulse("a");
    m.addPulse("a");
    m.addPulse("b");
    EXPECT_EQ(m.pulse("a"), 2);
    EXPECT_EQ(m.pulse("b"), 1);
    // An id that never pulsed reads 0 and gets no entry added to pulses().
    EXPECT_EQ(m.pulse("c"), 0);
    EXPECT_EQ(c.counts["pulses"], 3);

    // Only ids that appear in the given rows keep their counts. a is dropped, and c, which had no
    // pulse, is not added.
    m.keepPulsesOf({row("b", TrainStatus::onTime), row("c", TrainStatus::onTime)});
    EXPECT_EQ(m.pulses(), (std::map<std::string, std::int64_t> {{"b", 1}}));
    // The pulses map changed here, yet no pulses signal was emitted.
    EXPECT_EQ(c.counts["pulses"], 3) << "no row shown changes";
}
