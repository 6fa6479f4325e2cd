#pragma once

#include "BerlinZone.h"
#include "ManualClock.h"
#include "core/MemoryPreferences.h"
#include "core/ScriptPlayer.h"
#include "model/AppModel.h"
#include "model/LocaleDate.h"
#include "platform/MicrophoneMonitor.h"
#include "platform/StationLog.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ferrovel::testing {

// 2026-12-17 10:15:42.500 in Europe/Berlin, the zone the model is given.
inline constexpr Ms morning = 1'797'498'942'500;
// 2026-12-17 23:59:00.000 in Europe/Berlin.
inline constexpr Ms beforeMidnight = 1'797'548'340'000;

class RecordingPlayer final : public ScriptPlayer
{
public:
    void play(const std::vector<std::string>& clips, Done done) override
    {
        played.push_back(clips);
        pending.push_back(std::move(done));
    }
    // Ends the oldest playback not yet answered, as the sound server would.
    void answer(PlayOutcome outcome)
    {
        Done done = std::move(pending.front());
        pending.erase(pending.begin());
        if (done)
            done(outcome);
    }
    std::vector<std::vector<std::string>> played;
    std::vector<Done> pending;
};

// An app model on a manual clock with an in-memory store, a real log file in a temporary folder, a
// recording player, a switchable microphone and recorded notifications.
class AppModelFixture
{
public:
    explicit AppModelFixture(Ms wallStart = morning)
        : clock(wallStart)
        , log(std::filesystem::path(dir.path().toStdString()) / "support" / "ferrovel.log",
              [this] { return clock.nowMs(); })
    {
        model = std::make_unique<AppModel>(AppModel::Collaborators {
            .clock = clock,
            .preferences = prefs,
            .log = log,
            .player = player,
            .micInUse = [this] { return micBusy; },
            .watchMicrophone =
                [this](std::function<void()> handler) {
                    micHandler = std::move(handler);
                    return std::unique_ptr<MicrophoneMonitor>();
                },
            .postNotification = [this](const std::vector<Candidate>& batch) { posted.push_back(batch); },
            .eventsFile = [this] { return sharedDir() / "events.ndjson"; },
            .userClipsDir = std::filesystem::path(dir.path().toStdString()) / "support" / "Clips",
            .utcOffsetSeconds = [this](Ms instant) { return zone ? *zone : berlinOffsetSeconds(instant); },
            .dateText = [](Ms instant, std::int64_t offset) { return localeDateText(instant, offset); },
            .processStartOf = {},
        });
    }

    std::filesystem::path sharedDir() const
    {
        return std::filesystem::path(dir.path().toStdString()) / "shared";
    }

    // The log's messages without their time stamps.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> out;
        std::ifstream in(log.url());
        for (std::string line; std::getline(in, line);) {
            const auto space = line.find(' ');
            out.push_back(space == std::string::npos ? line : line.substr(space + 1));
        }
        return out;
    }

    // One event line as a hook writes it, parsed as the watcher would.
    static Event event(const std::string& json)
    {
        auto e = Event::parse(json);
        if (!e)
            throw std::runtime_error("bad test event: " + json);
        return *e;
    }

    QTemporaryDir dir;
    ManualClock clock;
    MemoryPreferences prefs;
    StationLog log;
    RecordingPlayer player;
    bool micBusy = false;
    // Set to move the user to a zone this many seconds ahead of UTC; Berlin while absent.
    std::optional<std::int64_t> zone;
    std::function<void()> micHandler;
    std::vector<std::vector<Candidate>> posted;
    std::unique_ptr<AppModel> model;
};

} // namespace ferrovel::testing
