#pragma once

#include "core/BoardRow.h"
#include "core/Candidate.h"
#include "core/Event.h"
#include "core/LocalTime.h"
#include "core/Time.h"
#include "core/Train.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// The state machine that turns events into trains, announcement candidates and board rows. It never reads
// a clock: every call takes the caller's wall-clock time. Durations inside a run are measured between event
// times, which come from outside, so every difference saturates instead of overflowing.
class TrainEngine
{
public:
    static constexpr int maxPlatforms = 9;
    static constexpr Ms boardingMs = 10'000;
    static constexpr Ms shellShowMs = 10'000;
    static constexpr Ms defaultDepartedSpeakMs = 120'000;
    static constexpr Ms questionMs = 60'000;
    static constexpr Ms repeatAskMs = 180'000;
    static constexpr Ms expiryMs = 300'000;
    static constexpr std::size_t maxRows = 12;
    static constexpr Ms staleAgentMs = 7'200'000;
    static constexpr Ms staleShellMs = 43'200'000;

    // A finished run at least this long earns a departure call; the caller sets it from the voice
    // settings before each event.
    Ms departedSpeakMs = defaultDepartedSpeakMs;
    // The user's time zone, for the departure times of the rows; UTC while the caller has set none.
    UtcOffset utcOffset;

    using TrainMap = std::map<std::string, Train, std::less<>>;

    TrainEngine() = default;
    // A copy would have to rebuild the orders below, which point into the map they belong to; nothing
    // needs one. Moving keeps the map's nodes where they are.
    TrainEngine(const TrainEngine&) = delete;
    TrainEngine& operator=(const TrainEngine&) = delete;
    TrainEngine(TrainEngine&&) = default;
    TrainEngine& operator=(TrainEngine&&) = default;
    ~TrainEngine() = default;

    // Applies one event; returns the calls it causes, in order (zero or one in practice).
    std::vector<Candidate> apply(const Event& event, Ms now);
    bool isWaiting(std::string_view id) const;

    // Advances every train to now; returns the ids removed as stale, in the order of their ids. Only the
    // trains whose deadline has come are looked at, in the order of their ids.
    std::vector<std::string> tick(Ms now);
    // The earliest time at which tick would change something (possibly in the past), or nothing without
    // trains. It does not depend on now, and costs the same however many trains there are.
    std::optional<Ms> nextDeadline(Ms now) const;
    // The board rows in display order; an absent now means the time of the latest apply or tick. Its cost
    // grows with the rows shown, not with the visible trains left off the board.
    std::vector<BoardRow> rows(std::optional<Ms> now = std::nullopt) const;

    const TrainMap& trains() const { return trains_; }
    Ms lastNow() const { return lastNow_; }

    // Hours and minutes of an instant at a UTC offset, "HH:MM".
    static std::string hhmm(Ms ms, std::int64_t utcOffsetSeconds);
    // Shortens text to at most max characters, at a word boundary where there is one, ending in "…".
    static std::string cut(std::string_view text, std::size_t max);
    // What a waiting agent's row says about its note.
    static std::string waitText(const std::optional<std::string>& note);
    // The second line of a train's row.
    static std::string sub(const Train& train, Ms now, const std::optional<std::string>& tag);

private:
    static bool holds(const Train& train);
    void countHolder(const Train& train, int delta);
    // Every change to the map goes through these two (or takes the train out of the orders first and puts
    // it back after), which keep the count of holders per platform and the orders below.
    void put(Train train);
    TrainMap::iterator drop(TrainMap::iterator it);
    // The earliest time at which tick would change this train.
    static Ms deadlineOf(const Train& train);
    void order(const Train& train);
    void unorder(const Train& train);
    int holdersOf(int platform, std::string_view exceptID) const;

    // The trains that make the board's rows, in board order.
    std::vector<const Train*> boardTrains() const;

    Train make(const Event& event, bool agent) const;
    std::optional<int> freePlatform(std::string_view exceptID = {}) const;
    void keepPlatformIfFree(Train& train) const;
    // A shown train that runs again after it finished holds its number once more, when still free.
    void reclaimPlatform(Train& train) const;

    void applyStart(const Event& e);
    std::vector<Candidate> applyWait(const Event& e);
    void applyResume(const Event& e);
    std::vector<Candidate> applyStop(const Event& e, Ms now);
    void applyActivity(const Event& e);

    Candidate waitCall(Train& train, Ms ts) const;

    // The board's order: departure time, then id. Trains are map nodes, which stay where they are while in
    // the map, so the orders point at them.
    struct ByStart
    {
        bool operator()(const Train* a, const Train* b) const
        {
            return a->runStart != b->runStart ? a->runStart < b->runStart : a->id < b->id;
        }
    };

    TrainMap trains_;
    Ms lastNow_ = 0;
    std::array<int, maxPlatforms + 1> held_ {};
    // A flood leaves thousands of visible trains; the board shows twelve, and the rule that picks them
    // needs only the earliest running and the latest finished ones, which these keep in order.
    std::set<const Train*, ByStart> running_; // visible, not finished
    std::set<const Train*, ByStart> finished_; // visible, finished
    std::set<std::pair<Ms, const Train*>> deadlines_; // every train, by its own deadline
};

} // namespace ferrovel
