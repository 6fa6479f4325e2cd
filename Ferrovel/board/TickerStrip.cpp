/*
 * Builds the strip at the board's foot. A horizontal layout holds the static line, the marquee,
 * the voice indicator and the replay button, inset inside a rounded box that paintEvent draws
 * together with a glowing light at its left. UIModel signals drive the strip. Changes to the last
 * call's time, parts or silence rebuild the text through tickerText. Changes to mute, microphone
 * or sound rebuild the voice state through voiceState. Both refreshes also run once in the
 * constructor, so the strip is consistent before any signal arrives. The light's glowing pixmap is
 * cached in led_ and rendered again only when the device pixel ratio changes.
 */
#include "board/TickerStrip.h"

#include "board/Card.h"
#include "board/Glow.h"
#include "board/LedText.h"
#include "board/Marquee.h"
#include "board/ReplayButton.h"
#include "board/VoiceIndicator.h"
#include "model/UIModel.h"
#include "theme/Theme.h"
#include "widgets/Fonts.h"

#include <QHBoxLayout>
#include <QPainter>

namespace ferrovel {

namespace {

// Around the strip: 36 at the sides, 14 above, 28 below; inside it: 18 on the left, 8 on the right.
constexpr int outerX = 36;
constexpr int outerTop = 14;
constexpr int outerBottom = 28;
constexpr int innerLeft = 18;
constexpr int innerRight = 8;
constexpr int ledSize = 8;
constexpr int ledMargin = 8;

} // namespace

// Each colour is a function-local static built once and returned by reference.
const QColor& TickerStrip::fill()
{
    static const QColor colour(6, 6, 7);
    return colour;
}

const QColor& TickerStrip::outline()
{
    static const QColor colour(31, 31, 34);
    return colour;
}

const QColor& TickerStrip::ledDot()
{
    static const QColor colour(255, 154, 61);
    return colour;
}

std::optional<QString> TickerStrip::tickerText(const UIModel& ui)
{
    // With no parts there is no call to show. The empty optional makes refreshText show the static
    // line instead.
    if (ui.lastParts().empty())
        return std::nullopt;
    QString words;
    // The parts are joined with nothing between them, so any spacing must come from the parts' own
    // text.
    for (const TranscriptPart& part : ui.lastParts())
        words += QString::fromStdString(part.text);
    // Example: time "14:05" with parts "Train to " and "Lyon" gives "14:05", a separator, then
    // "TRAIN TO LYON".
    QString text = QString::fromStdString(ui.lastTime()) + QStringLiteral(" \u00B7 ") + words.toUpper();
    // The reason is appended as given, without being upper-cased.
    if (ui.lastSilence())
        text += QStringLiteral(" \u00B7 SILENT: ") + QString::fromStdString(*ui.lastSilence());
    return text;
}

TickerStrip::VoiceState TickerStrip::voiceState(const UIModel& ui)
{
    // The checks run in priority order. Mute outranks every other condition, and "voice on" is
    // reported only when no condition holds.
    if (ui.mutedUntil())
        return {tr("VOICE MUTED"), Theme::muted()};
    // Before the microphone: without a server nothing can record either, and nothing can be heard.
    if (ui.soundMissing())
        return {tr("VOICE SILENT \u00B7 NO SOUND"), Theme::redFg()};
    if (ui.micBusy())
        return {tr("VOICE PAUSED \u00B7 MIC IN USE"), Theme::amber()};
    return {tr("VOICE ON \u00B7 MIC FREE"), Theme::greenFg()};
}

TickerStrip::TickerStrip(UIModel& ui, VoiceControls controls, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , ui_(ui)
    , controls_(std::move(controls))
    , marquee_(new Marquee(clock, this))
    , still_(new LedText(tr("NO ANNOUNCEMENTS"), this))
    , voice_(new VoiceIndicator(this))
    , replay_(new ReplayButton(this))
{
    auto* layout = new QHBoxLayout(this);
    // The left inset clears the outer margin, the box's inner padding, the light and a 16 gap (36
    // + 18 + 8 + 16 = 78). The right inset clears only the outer margin and the inner padding.
    layout->setContentsMargins(outerX + innerLeft + ledSize + 16, outerTop, outerX + innerRight, outerBottom);
    layout->setSpacing(16);
    layout->addWidget(still_, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(marquee_, 1, Qt::AlignVCenter);
    layout->addWidget(voice_, 0, Qt::AlignVCenter);
    layout->addWidget(replay_, 0, Qt::AlignVCenter);
    // The height is the outer margins plus the scaled strip height: 14 + 52 + 28 = 94 when the
    // scaling leaves 52 as it is.
    setFixedHeight(outerTop + Fonts::scaled(stripHeight) + outerBottom);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(replay_, &QAbstractButton::clicked, this, [this] {
        // The replay callback may be empty, and calling an empty std::function would throw.
        if (controls_.replay)
            controls_.replay();
    });
    connect(&ui_, &UIModel::lastTimeChanged, this, &TickerStrip::refreshText);
    connect(&ui_, &UIModel::lastPartsChanged, this, &TickerStrip::refreshText);
    connect(&ui_, &UIModel::lastSilenceChanged, this, &TickerStrip::refreshText);
    connect(&ui_, &UIModel::mutedUntilChanged, this, &TickerStrip::refreshVoice);
    connect(&ui_, &UIModel::micBusyChanged, this, &TickerStrip::refreshVoice);
    connect(&ui_, &UIModel::soundMissingChanged, this, &TickerStrip::refreshVoice);
    refreshText();
    refreshVoice();
}

QRect TickerStrip::stripRect() const
{
    return QRect(outerX, outerTop, width() - 2 * outerX, Fonts::scaled(stripHeight));
}

void TickerStrip::refreshText()
{
    const std::optional<QString> text = tickerText(ui_);
    // With no call the marquee gets an empty text, so it holds nothing stale while hidden.
    marquee_->setText(text.value_or(QString()));
    // The static line takes the marquee's place; the layout gives it its natural width.
    marquee_->setVisible(text.has_value());
    still_->setVisible(!text.has_value());
    // Replay is enabled only while there is a last call to play again.
    replay_->setEnabled(text.has_value());
    replay_->update();
}

void TickerStrip::refreshVoice()
{
    const VoiceState state = voiceState(ui_);
    // VoiceIndicator::setState ignores a state equal to the one it already shows.
    voice_->setState(state.text, state.dot);
}

void TickerStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Card::paintBox(painter, stripRect(), 10, fill(), outline());

    const qreal dpr = devicePixelRatioF();
    // The pixmap is rebuilt when it has never been drawn or when the window has moved to a screen
    // with another pixel ratio.
    if (led_.isNull() || led_.devicePixelRatio() != dpr) {
        // Example: 8 + 2 * 8 = 24 logical pixels. The margin on each side leaves room for the glow
        // around the dot.
        const int side = ledSize + 2 * ledMargin;
        // The image is sized in device pixels and rounded up; at ratio 1.5 it is 36 by 36.
        QImage shape(qCeil(side * dpr), qCeil(side * dpr), QImage::Format_ARGB32_Premultiplied);
        shape.setDevicePixelRatio(dpr);
        shape.fill(Qt::transparent);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(ledDot());
            p.drawEllipse(QRectF(ledMargin, ledMargin, ledSize, ledSize));
        }
        led_ = QPixmap::fromImage(Glow::withGlow(shape, ledDot(), 4));
    }
    const QRect strip = stripRect();
    // Subtracting ledMargin undoes the padding, so the dot itself sits innerLeft from the strip's
    // left edge and is centred vertically. The 0.5 offsets the integer result of QRect::center().
    painter.drawPixmap(
        QPointF(strip.left() + innerLeft - ledMargin, strip.center().y() + 0.5 - ledSize / 2.0 - ledMargin),
        led_);
}

} // namespace ferrovel
