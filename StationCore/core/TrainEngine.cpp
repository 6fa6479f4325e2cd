/*
 * Turns hook events into trains and keeps the departure board derived from them. Each apply
 * handler copies the stored train, changes the copy and writes it back through put, or removes it
 * through drop. Those two keep the held_ platform counts, the running_ and finished_ sets and the
 * deadlines_ index in step with the map, so a stored train's fields may change only between
 * unorder and order. Handlers return the calls for the voice, tick acts on trains whose deadline
 * has come, and rows renders the trains that boardTrains picks.
 */
#include "core/TrainEngine.h"

#include "core/AgentNames.h"
#include "core/Characters.h"
#include "core/CommandKind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ferrovel {

namespace {

constexpr std::string_view questionNote = "question";
constexpr std::string_view askedNote = "asks you a question";

bool isShellEvent(const Event& e)
{
    return e.src == "shell";
}

bool isAgentEvent(const Event& e)
{
    return e.kind == "agent" || e.src == "claude";
}

bool isQuestion(const Event& e)
{
    return e.note == questionNote;
}

// The last component of a folder path: trailing slashes do not count, and the root folder is "/".
std::string lastPathComponent(std::string_view path)
{
    // For example "/a/b/" gives "b", "///" gives "/" and an empty path gives an empty string.
    const auto end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return path.empty() ? std::string {} : std::string("/");
    path = path.substr(0, end + 1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Words are the runs between single spaces; empty runs do not count.
std::optional<std::string> firstWord(std::string_view cmd)
{
    // Only spaces separate words, so "  ls -la" gives "ls", while a command of spaces alone gives
    // nothing.
    const auto start = cmd.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    const auto end = cmd.find(' ', start);
    return std::string(cmd.substr(start, end == std::string_view::npos ? end : end - start));
}

} // namespace

Train TrainEngine::make(const Event& e, bool agent) const
{
    Train t;
    t.id = e.id;
    t.src = e.src;
    t.cmd = e.cmd;
    t.isAgent = agent;
    // A kind that the event names and that parses wins; otherwise agents are plain commands and
    // shell runs are inferred from the command text.
    if (const auto named = e.kind ? commandKindFromRaw(*e.kind) : std::nullopt)
        t.commandKind = *named;
    else
        t.commandKind = agent ? CommandKind::command : inferCommandKind(e.cmd);

    // The label falls back from the event's own label to its folder's last component, then the
    // command's first word, then the source.
    if (e.label)
        t.label = *e.label;
    else if (e.folder)
        t.label = lastPathComponent(*e.folder);
    else if (auto word = e.cmd ? firstWord(*e.cmd) : std::nullopt)
        t.label = std::move(*word);
    else
        t.label = e.src;

    // The run starts at the event's own time; the result is shown, running and holding, but has no
    // platform, which callers assign.
    t.runStart = e.ts;
    t.status = TrainStatus::onTime;
    t.visible = true;
    t.holdsPlatform = true;
    return t;
}

bool TrainEngine::holds(const Train& t)
{
    return t.holdsPlatform && t.platform && *t.platform >= 1 && *t.platform <= maxPlatforms;
}

void TrainEngine::countHolder(const Train& t, int delta)
{
    if (holds(t))
        held_[static_cast<std::size_t>(*t.platform)] += delta;
}

Ms TrainEngine::deadlineOf(const Train& t)
{
    // A finished train is due when it expires, any other when it would go stale, counted from its
    // last event. A hidden non-agent train, or any visible train still boarding, is due no later
    // than boardingMs after its start, so that tick looks at it then.
    Ms at = t.finishedAt ? saturatingAdd(*t.finishedAt, expiryMs)
                         : saturatingAdd(t.lastEvent, t.isAgent ? staleAgentMs : staleShellMs);
    if ((!t.visible && !t.isAgent) || (t.visible && t.status == TrainStatus::boarding))
        at = std::min(at, saturatingAdd(t.runStart, boardingMs));
    return at;
}

void TrainEngine::order(const Train& t)
{
    if (t.visible)
        (isFinished(t.status) ? finished_ : running_).insert(&t);
    deadlines_.emplace(deadlineOf(t), &t);
}

// Must run while the train still has the fields it was ordered by.
void TrainEngine::unorder(const Train& t)
{
    if (t.visible)
        (isFinished(t.status) ? finished_ : running_).erase(&t);
    // The key is computed afresh, so it matches the stored one only while runStart, lastEvent,
    // finishedAt, isAgent, status and visible are unchanged.
    deadlines_.erase({deadlineOf(t), &t});
}

void TrainEngine::put(Train t)
{
    // Replacing a train takes the old one out of every index and swaps its platform count for the
    // new one's, so the counts never include both.
    auto it = trains_.find(t.id);
    if (it != trains_.end()) {
        unorder(it->second);
        countHolder(it->second, -1);
        countHolder(t, +1);
        it->second = std::move(t);
    } else {
        countHolder(t, +1);
        std::string id = t.id;
        it = trains_.emplace(std::move(id), std::move(t)).first;
    }
    order(it->second);
}

TrainEngine::TrainMap::iterator TrainEngine::drop(TrainMap::iterator it)
{
    unorder(it->second);
    countHolder(it->second, -1);
    return trains_.erase(it);
}

int TrainEngine::holdersOf(int platform, std::string_view exceptID) const
{
    // The excepted train's own hold is taken off, so a train asking for a number sees its current
    // one as free.
    int n = held_[static_cast<std::size_t>(platform)];
    if (const auto self = trains_.find(exceptID);
        self != trains_.end() && holds(self->second) && *self->second.platform == platform)
        --n;
    return n;
}

// Held numbers are counted as trains change, so finding a free one does not walk every train. Among the
// free numbers, one that no row on the board shows comes first: a finished row keeps showing its number,
// and a new train under the same number makes two rows (and the voice) name one platform for two trains.
// Only when every free number is on the board is the lowest free one shared.
std::optional<int> TrainEngine::freePlatform(std::string_view exceptID) const
{
    std::array<bool, maxPlatforms + 1> free {};
    std::optional<int> lowest;
    for (int p = 1; p <= maxPlatforms; ++p) {
        free[static_cast<std::size_t>(p)] = holdersOf(p, exceptID) == 0;
        if (free[static_cast<std::size_t>(p)] && !lowest)
            lowest = p;
    }
    if (!lowest)
        return std::nullopt;

    // Only a row that does not hold its number can show a free one; the train asking does not count,
    // since it is about to change its number.
    std::array<bool, maxPlatforms + 1> shown {};
    bool anyShownFree = false;
    std::size_t visible = 0;
    // Marks free numbers still shown by a visible row that does not hold them, such as a finished
    // command's.
    for (const auto& [id, t] : trains_) {
        if (!t.visible)
            continue;
        ++visible;
        if (id != exceptID && t.platform && *t.platform >= 1 && *t.platform <= maxPlatforms
            && free[static_cast<std::size_t>(*t.platform)]) {
            shown[static_cast<std::size_t>(*t.platform)] = true;
            anyShownFree = true;
        }
    }
    if (!anyShownFree)
        return lowest;
    // A full board leaves some trains off it; their numbers are not on view.
    if (visible > maxRows) {
        shown = {};
        for (const Train* t : boardTrains()) {
            if (t->id != exceptID && t->platform && *t->platform >= 1 && *t->platform <= maxPlatforms)
                shown[static_cast<std::size_t>(*t->platform)] = true;
        }
    }
    // For example, with numbers 1 to 3, 1 held and 2 shown on a finished row, 3 is given; if 3
    // were shown too, 2 would be.
    for (int p = 1; p <= maxPlatforms; ++p) {
        if (free[static_cast<std::size_t>(p)] && !shown[static_cast<std::size_t>(p)])
            return p;
    }
    return lowest;
}

// A train that goes back to holding the number it shows may find that number given away meanwhile (a
// finished command stops holding its number, and a new train may take it). Two trains on one platform
// would be a plainly wrong board, so such a train moves to the lowest free number instead.
void TrainEngine::keepPlatformIfFree(Train& train) const
{
    // A number out of range is left alone; if someone else holds it, freePlatform may also give
    // nothing, leaving the train without a number.
    if (train.platform && *train.platform >= 1 && *train.platform <= maxPlatforms
        && holdersOf(*train.platform, train.id) > 0)
        train.platform = freePlatform(train.id);
}

// A finished command keeps showing its number without holding it. Whatever brings it back to running
// (a wait, a resume, activity) must take the number back by the rule above, or two running trains
// could show one platform.
void TrainEngine::reclaimPlatform(Train& train) const
{
    if (!train.visible || train.holdsPlatform || !train.platform)
        return;
    keepPlatformIfFree(train);
    train.holdsPlatform = true;
}

Candidate TrainEngine::waitCall(Train& train, Ms ts) const
{
    Candidate c;
    c.trainID = train.id;
    c.outcome = Outcome::wait;
    c.platform = train.platform;
    c.commandKind = train.commandKind;
    c.isAgent = true;
    // A repeat ask within repeatAskMs is still returned but silenced, and lastAskAt stays put, so
    // the window runs from the last ask that was spoken.
    if (train.lastAskAt && saturatingSub(ts, *train.lastAskAt) < repeatAskMs)
        c.silence = Silence::repeatAsk;
    else
        train.lastAskAt = ts;
    return c;
}

std::vector<Candidate> TrainEngine::apply(const Event& event, Ms now)
{
    lastNow_ = now;
    // Taken before the handler, which may replace or drop the train: the event's own terminal
    // wins, else the one the train had.
    std::optional<TerminalInfo> term = event.term;
    if (!term)
        if (auto it = trains_.find(event.id); it != trains_.end())
            term = it->second.term;
    std::vector<Candidate> out;
    switch (event.event) {
    case Event::Name::start:
        applyStart(event);
        break;
    case Event::Name::wait:
        out = applyWait(event);
        break;
    case Event::Name::resume:
        applyResume(event);
        break;
    case Event::Name::stop:
        out = applyStop(event, now);
        break;
    case Event::Name::end:
        if (auto it = trains_.find(event.id); it != trains_.end())
            drop(it);
        break;
    case Event::Name::activity:
        applyActivity(event);
        break;
    }
    // Whatever train remains gets the arrival time as its last event, not the event's timestamp,
    // and moves in deadlines_ since that changes its stale time; after end nothing remains.
    if (auto it = trains_.find(event.id); it != trains_.end()) {
        unorder(it->second);
        it->second.lastEvent = now;
        it->second.term = std::move(term);
        order(it->second);
    }
    return out;
}

void TrainEngine::applyStart(const Event& e)
{
    const auto it = trains_.find(e.id);
    const Train* old = it == trains_.end() ? nullptr : &it->second;
    const bool agent = isAgentEvent(e);

    Train t = make(e, agent);
    t.title = old ? old->title : std::nullopt;
    t.status = TrainStatus::boarding;
    // Shell starts, and agent starts for a train not already on the board, stay hidden and hold
    // nothing; the rest keep their old number if no one took it meanwhile, else get a free one.
    if (isShellEvent(e) || (agent && !(old && old->visible))) {
        t.visible = false;
        t.holdsPlatform = false;
    } else {
        t.platform = old && old->platform ? old->platform : freePlatform(e.id);
        keepPlatformIfFree(t);
    }
    put(std::move(t));
}

std::vector<Candidate> TrainEngine::applyWait(const Event& e)
{
    const auto it = trains_.find(e.id);
    const Train* old = it == trains_.end() ? nullptr : &it->second;
    const bool question = isQuestion(e);
    // A question is ignored for an unknown or hidden train and for one started less than
    // questionMs ago.
    if (question && (!old || !old->visible || saturatingSub(e.ts, old->runStart) < questionMs))
        return {};

    Train t = old ? *old : make(e, true);
    if (!old || !t.platform)
        t.platform = freePlatform(e.id);
    else
        keepPlatformIfFree(t);
    t.holdsPlatform = true;
    t.visible = true;
    t.finishedAt.reset();

    // A question gets the fixed note; an empty or missing note keeps the one the train had.
    if (question)
        t.note = std::string(askedNote);
    else if (e.note && !e.note->empty())
        t.note = e.note;

    std::vector<Candidate> out;
    // Only the change into the ferrovel status makes a call, so repeated waits just update the
    // note.
    if (t.status != TrainStatus::ferrovel) {
        t.waitingSince = e.ts;
        t.status = TrainStatus::ferrovel;
        out.push_back(waitCall(t, e.ts));
    }
    put(std::move(t));
    return out;
}

void TrainEngine::applyResume(const Event& e)
{
    const auto it = trains_.find(e.id);
    const Train* old = it == trains_.end() ? nullptr : &it->second;
    const bool shell = isShellEvent(e);

    Train t;
    if (old) {
        t = *old;
    } else {
        t = make(e, isAgentEvent(e));
        if (!shell)
            t.platform = freePlatform(e.id);
    }
    const bool handedBack = e.cause == "tool" || e.cause == "handback";
    // The run goes on, keeping its start, when a visible train is handed back by a tool or
    // handback, or when a background train still on time resumes; otherwise a new run begins and
    // its departure may be spoken again.
    const bool continues
        = old && old->visible && (handedBack || (old->status == TrainStatus::onTime && old->background));
    t.status = TrainStatus::onTime;
    if (!continues) {
        t.runStart = e.ts;
        t.background = false;
        t.departedSpoken = false;
    }
    t.visible = true;
    t.waitingSince.reset();
    t.finishedAt.reset();
    if (e.title && !e.title->empty())
        t.title = e.title;
    // Non-shell trains always hold a number afterwards; a shell train only takes back a number it
    // still shows, by the reclaim rule.
    if (!shell) {
        t.holdsPlatform = true;
        if (!t.platform)
            t.platform = freePlatform(e.id);
        else
            keepPlatformIfFree(t);
    } else {
        reclaimPlatform(t);
    }
    put(std::move(t));
}

std::vector<Candidate> TrainEngine::applyStop(const Event& e, Ms now)
{
    const auto it = trains_.find(e.id);
    const Train* old = it == trains_.end() ? nullptr : &it->second;
    // A stop for a shell run never seen is ignored, and so, below, is one for a hidden agent.
    if (!old && isShellEvent(e))
        return {};

    Train t;
    if (old) {
        t = *old;
    } else {
        t = make(e, isAgentEvent(e));
        t.platform = freePlatform(e.id);
    }
    if (t.isAgent && !t.visible)
        return {};

    const Ms d = saturatingSub(e.ts, t.runStart);
    bool failed = false;
    bool signalled = false;
    bool quick = false;
    // Any nonzero exit fails; above 127 it counts as a signal, otherwise a non-agent run under ten
    // seconds is a quick failure.
    if (e.exit && *e.exit != 0) {
        failed = true;
        if (*e.exit > 127)
            signalled = true;
        else
            quick = !t.isAgent && d < 10'000;
    }
    const bool question = isQuestion(e);

    // An agent stopping into the background keeps running, with no call and no finish time.
    if (t.isAgent && e.cause == "background" && !question) {
        t.status = TrainStatus::onTime;
        t.background = true;
        t.waitingSince.reset();
        t.activity.reset();
        t.finishedAt.reset();
        put(std::move(t));
        return {};
    }

    // A question at stop after questionMs turns the agent to waiting, taking its number back if it
    // had let it go; the call comes only on the change into waiting.
    if (t.isAgent && question && d >= questionMs) {
        const bool wasWaiting = t.status == TrainStatus::ferrovel;
        t.status = TrainStatus::ferrovel;
        t.note = std::string(askedNote);
        t.background = false;
        if (!t.holdsPlatform)
            keepPlatformIfFree(t);
        t.holdsPlatform = true;
        t.activity.reset();
        t.finishedAt.reset();
        std::vector<Candidate> out;
        if (!wasWaiting) {
            t.waitingSince = e.ts;
            out.push_back(waitCall(t, e.ts));
        }
        put(std::move(t));
        return out;
    }

    if (!t.visible) {
        // A hidden run that ends within 9999 ms vanishes unless it failed quickly: 3000 ms with
        // exit 0 is dropped, while 3000 ms with exit 1 is shown with a fresh number, as is any
        // longer hidden run.
        if (d <= 9'999 && !quick) {
            if (old)
                drop(it);
            return {};
        }
        t.visible = true;
        t.holdsPlatform = true;
        t.platform = freePlatform(e.id);
    }
    t.runMs = std::max<Ms>(d, 0);
    t.status = signalled ? TrainStatus::stopped : failed ? TrainStatus::cancelled : TrainStatus::departed;
    t.exitCode = e.exit;
    t.waitingSince.reset();
    t.activity.reset();
    t.background = false;
    t.finishedAt = now;
    // A finished shell command keeps showing its number but frees it; an agent keeps holding it.
    if (!t.isAgent)
        t.holdsPlatform = false;
    const bool spokenBefore = t.departedSpoken;
    const bool longEnough = *t.runMs >= departedSpeakMs;
    // departedSpoken marks a successful long run as announced, so a later stop in the same
    // continued run stays quiet.
    if (!failed && longEnough)
        t.departedSpoken = true;

    std::optional<Candidate> call;
    // Signalled stops never make a call; failures always do, silenced when quick, and a success
    // only when long enough and not yet spoken.
    if (!signalled && (failed || (longEnough && !spokenBefore))) {
        call.emplace();
        call->trainID = t.id;
        call->outcome = failed ? Outcome::cancelled : Outcome::departed;
        call->platform = t.platform;
        call->commandKind = t.commandKind;
        call->isAgent = t.isAgent;
        if (quick)
            call->silence = Silence::quickFail;
    }
    put(std::move(t));
    if (call)
        return {std::move(*call)};
    return {};
}

void TrainEngine::applyActivity(const Event& e)
{
    const auto it = trains_.find(e.id);
    Train t;
    if (it != trains_.end()) {
        t = it->second;
    } else if (isAgentEvent(e)) {
        t = make(e, true);
        t.platform = freePlatform(e.id);
    } else {
        return;
    }
    t.activity = e.note;
    // A departed train that shows activity runs again in the background and takes its number back.
    if (t.status == TrainStatus::departed) {
        t.status = TrainStatus::onTime;
        t.finishedAt.reset();
        t.background = true;
        reclaimPlatform(t);
    }
    put(std::move(t));
}

bool TrainEngine::isWaiting(std::string_view id) const
{
    const auto it = trains_.find(id);
    return it != trains_.end() && it->second.status == TrainStatus::ferrovel;
}

std::vector<std::string> TrainEngine::tick(Ms now)
{
    lastNow_ = now;
    // A train whose deadline has not come is left as it is, so only the due ones are looked at; in the
    // order of their ids, since a train shown now takes the lowest number the ones before it left free.
    std::vector<std::string_view> due;
    // deadlines_ runs in time order, so the walk stops at the first train not yet due; the ids are
    // gathered first because dropping and reordering change deadlines_.
    for (auto d = deadlines_.begin(); d != deadlines_.end() && d->first <= now; ++d)
        due.push_back(d->second->id);
    std::sort(due.begin(), due.end());
    std::vector<std::string> stale;
    for (const std::string_view dueID : due) {
        const auto it = trains_.find(dueID);
        Train& t = it->second;
        // An unfinished train silent for its stale period is dropped and its id returned to the
        // caller.
        if (!t.finishedAt && saturatingSub(now, t.lastEvent) >= (t.isAgent ? staleAgentMs : staleShellMs)) {
            stale.push_back(it->first);
            drop(it);
            continue;
        }
        unorder(t);
        const Ms running = saturatingSub(now, t.runStart);
        if (t.visible) {
            if (t.status == TrainStatus::boarding && running >= boardingMs)
                t.status = TrainStatus::onTime;
        } else if (!t.isAgent && running >= shellShowMs) {
            t.visible = true;
            t.holdsPlatform = true;
            t.platform = freePlatform(t.id);
            countHolder(t, +1); // a hidden train held nothing before
            if (t.status == TrainStatus::boarding)
                t.status = TrainStatus::onTime;
        }
        order(t);
        // A finished train is removed once expiryMs has passed since it finished.
        if (t.finishedAt && saturatingSub(now, *t.finishedAt) >= expiryMs)
            drop(it);
    }
    return stale;
}

std::optional<Ms> TrainEngine::nextDeadline(Ms /*now*/) const
{
    if (deadlines_.empty())
        return std::nullopt;
    return deadlines_.begin()->first;
}

std::vector<const Train*> TrainEngine::boardTrains() const
{
    // Over the limit, finished trains leave first, oldest first; then the latest starters. So the board
    // holds the earliest running trains, and as many of the latest finished ones as there is room for.
    std::vector<const Train*> shown;
    shown.reserve(maxRows);
    auto run = running_.begin();
    for (; run != running_.end() && shown.size() < maxRows; ++run)
        shown.push_back(*run);
    const std::size_t room = maxRows - shown.size();
    auto fin = finished_.end();
    // Steps back from the end of finished_ to take its last room trains; running trains may leave
    // room at zero.
    for (std::size_t n = 0; n < room && fin != finished_.begin(); ++n)
        --fin;
    const auto runningRows = static_cast<std::ptrdiff_t>(shown.size());
    shown.insert(shown.end(), fin, finished_.end());
    // Merges the two parts into one order by ByStart, which needs each part already in that order.
    std::inplace_merge(shown.begin(), shown.begin() + runningRows, shown.end(), ByStart {});
    return shown;
}

std::vector<BoardRow> TrainEngine::rows(std::optional<Ms> now) const
{
    // Without a time, rows use the time of the last apply or tick.
    const Ms rowTime = now.value_or(lastNow_);
    const std::vector<const Train*> shown = boardTrains();

    std::map<std::string_view, int> perLabel;
    // Counted over the shown rows only, so an agent is told apart only from rows on view.
    for (const Train* t : shown)
        ++perLabel[t->label];

    std::vector<BoardRow> out;
    out.reserve(shown.size());
    for (const Train* t : shown) {
        BoardRow row;
        row.id = t->id;
        row.time = hhmm(t->runStart, utcOffset ? utcOffset(t->runStart) : 0);
        row.destination = t->label;
        row.title = t->title;
        row.startedAt = t->runStart;
        row.waitingSince = t->waitingSince;
        row.term = t->term;
        row.command = t->cmd;
        if (t->platform)
            row.platform = std::to_string(*t->platform);
        row.status = t->status;
        // The tag is the quoted title, else the first eight characters of the id.
        if (t->isAgent && perLabel[t->label] >= 2) {
            if (t->title && !t->title->empty())
                row.disambiguator = "\"" + *t->title + "\"";
            else
                row.disambiguator = std::string(Characters::prefix(t->id, 8));
        }
        row.sub = sub(*t, rowTime, row.disambiguator);
        out.push_back(std::move(row));
    }
    return out;
}

std::string TrainEngine::hhmm(Ms ms, std::int64_t utcOffsetSeconds)
{
    const LocalTime local = LocalTime::at(ms, utcOffsetSeconds);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.hour, local.minute);
    return text;
}

std::string TrainEngine::cut(std::string_view text, std::size_t max)
{
    const auto chars = Characters::split(text);
    if (chars.size() <= max)
        return std::string(text);
    if (max == 0)
        return {};
    // For example, "Fix the login bug now" cut to 12 looks back from the twelfth character to the
    // space after "Fix the" and gives "Fix the…"; with no earlier space it cuts mid-word. Trailing
    // spaces and , . ; : - go before the ellipsis, which counts toward max.
    std::size_t keep = max - 1;
    if (chars[keep] != " ") {
        for (std::size_t i = keep; i-- > 0;) {
            if (chars[i] == " ") {
                keep = i;
                break;
            }
        }
    }
    auto trailing = [](std::string_view c) {
        return c.size() == 1 && std::string_view(" ,.;:-").find(c[0]) != std::string_view::npos;
    };
    while (keep > 0 && trailing(chars[keep - 1]))
        --keep;
    std::string out;
    if (keep > 0)
        out.assign(chars[0].data(),
            static_cast<std::size_t>(chars[keep - 1].data() + chars[keep - 1].size() - chars[0].data()));
    out += "…";
    return out;
}

std::string TrainEngine::waitText(const std::optional<std::string>& note)
{
    std::string_view text = note ? Characters::trimmed(*note) : std::string_view {};
    if (text.empty())
        return "asks permission";
    // The row names the agent already.
    for (const auto& agent : agentNames)
        if (text.size() > agent.speaker.size() && text.starts_with(agent.speaker)
            && text[agent.speaker.size()] == ' ') {
            text.remove_prefix(agent.speaker.size() + 1);
            break;
        }
    std::string adjusted(text);
    const auto chars = Characters::split(text);
    // The first character is lowercased only when the second is lowercase, so "Wants to run"
    // becomes "wants to run" while "CI failed" stays.
    if (chars.size() >= 2 && Characters::isLowercase(chars[1]))
        adjusted = Characters::lowercased(chars[0]) + std::string(text.substr(chars[0].size()));
    return cut(adjusted, 90);
}

std::string TrainEngine::sub(const Train& t, Ms now, const std::optional<std::string>& tag)
{
    if (!t.isAgent) {
        // Commands show up to 60 characters of the command, or the source, plus the exit code for
        // cancelled or stopped runs.
        std::string out(Characters::prefix(t.cmd ? *t.cmd : t.src, 60));
        if ((t.status == TrainStatus::cancelled || t.status == TrainStatus::stopped) && t.exitCode)
            out += " · exit " + std::to_string(*t.exitCode);
        return out;
    }
    std::string base = t.src;
    if (tag)
        base += " · " + *tag;
    if (t.status == TrainStatus::departed) {
        const double minutes = static_cast<double>(t.runMs.value_or(0)) / 60000.0;
        // Done time rounds to the nearest minute, so 90000 ms shows "2 min", while the running
        // time below floors, so 90000 ms elapsed shows "1 min".
        const std::string shown = minutes < 1.0 ? "<1" : std::to_string(std::llround(minutes));
        return base + " · done in " + shown + " min";
    }
    if (t.status == TrainStatus::ferrovel)
        return base + " · " + waitText(t.note);
    const std::string doing = t.background ? std::string("background")
        : t.activity                       ? cut(*t.activity, 40)
                                           : std::string("working");
    const Ms elapsed = std::max<Ms>(saturatingSub(now, t.runStart), 0) / 60000;
    return base + " · " + doing + " · " + (elapsed == 0 ? std::string("<1") : std::to_string(elapsed))
        + " min";
}

} // namespace ferrovel
