#pragma once

#include "core/Clock.h"
#include "model/AppModel.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace ferrovel {

class LedText;
class Marquee;
class ReplayButton;
class UIModel;
class VoiceIndicator;

// The dark strip at the foot of the board: a glowing light, the last call scrolling by (or NO
// ANNOUNCEMENTS), the voice's state, and a button that plays the last call again.
class TickerStrip : public QWidget
{
    Q_OBJECT

public:
    struct VoiceState
    {
        QString text;
        QColor dot;
        bool operator==(const VoiceState&) const = default;
    };

    static constexpr int stripHeight = 52;
    static const QColor& fill();
    static const QColor& outline();
    static const QColor& ledDot();

    // The ticker's line for the last call: its time, its words upper-cased and, when it was held back, why.
    static std::optional<QString> tickerText(const UIModel& ui);
    static VoiceState voiceState(const UIModel& ui);

    TickerStrip(UIModel& ui, VoiceControls controls, Clock& clock, QWidget* parent = nullptr);

    Marquee* marquee() const { return marquee_; }
    LedText* staticLine() const { return still_; }
    VoiceIndicator* voice() const { return voice_; }
    ReplayButton* replay() const { return replay_; }
    // The rectangle of the strip's rounded box, in the widget's coordinates.
    QRect stripRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshText();
    void refreshVoice();

    UIModel& ui_;
    VoiceControls controls_;
    Marquee* marquee_;
    LedText* still_;
    VoiceIndicator* voice_;
    ReplayButton* replay_;
    QPixmap led_;
};

} // namespace ferrovel
