#pragma once

#include "core/BoardRow.h"
#include "core/DayStats.h"
#include "core/TranscriptPart.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferrovel {

// The display state of the whole application. AppModel is its only writer; the board, the card and the
// tray icon only read it. Every setter compares first and signals only a real change, so the writer may
// push everything on every event without making the views redraw for nothing.
class UIModel : public QObject
{
    Q_OBJECT

public:
    explicit UIModel(QObject* parent = nullptr);

    const std::vector<BoardRow>& rows() const { return rows_; }
    const std::string& clock() const { return clock_; }
    const std::string& dateText() const { return dateText_; }
    bool micBusy() const { return micBusy_; }
    // No sound server plays the voice: calls are shown, not heard.
    bool soundMissing() const { return soundMissing_; }
    // Seconds since the Unix epoch at which the user's mute ends; absent while not muted.
    std::optional<double> mutedUntil() const { return mutedUntil_; }
    const std::string& lastTime() const { return lastTime_; }
    const std::vector<TranscriptPart>& lastParts() const { return lastParts_; }
    const std::optional<std::string>& lastSilence() const { return lastSilence_; }
    const std::map<std::string, std::int64_t>& pulses() const { return pulses_; }
    std::int64_t pulse(const std::string& id) const;
    const DayStats& today() const { return today_; }

    // Rows still on their way: anything not DEPARTED, CANCELLED or STOPPED.
    int running() const;
    // Rows whose agent waits for the user.
    int needsYou() const;

    void setRows(std::vector<BoardRow> rows);
    void setClock(std::string clock);
    void setDateText(std::string text);
    void setMicBusy(bool busy);
    void setSoundMissing(bool missing);
    void setMutedUntil(std::optional<double> until);
    void setLastTime(std::string time);
    void setLastParts(std::vector<TranscriptPart> parts);
    void setLastSilence(std::optional<std::string> silence);
    void setPulses(std::map<std::string, std::int64_t> pulses);
    void addPulse(const std::string& id);
    // Forgets the call counts of trains that are not in rows: a train that comes back starts from none,
    // as its row starts without a pulse. Nothing shown changes, so nothing is signalled.
    void keepPulsesOf(const std::vector<BoardRow>& rows);
    void setToday(DayStats today);

signals:
    void rowsChanged();
    void clockChanged();
    void dateTextChanged();
    void micBusyChanged();
    void soundMissingChanged();
    void mutedUntilChanged();
    void lastTimeChanged();
    void lastPartsChanged();
    void lastSilenceChanged();
    void pulsesChanged();
    void todayChanged();

private:
    std::vector<BoardRow> rows_;
    std::string clock_ = "--:--";
    std::string dateText_;
    bool micBusy_ = false;
    bool soundMissing_ = false;
    std::optional<double> mutedUntil_;
    std::string lastTime_;
    std::vector<TranscriptPart> lastParts_;
    std::optional<std::string> lastSilence_;
    std::map<std::string, std::int64_t> pulses_;
    DayStats today_;
};

} // namespace ferrovel
