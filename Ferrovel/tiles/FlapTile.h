#pragma once

#include "core/Clock.h"
#include "tiles/TileScheduler.h"
#include "tiles/TileSize.h"
#include "tiles/TileStyle.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace ferrovel {

// One split-flap tile. When its character changes it flips for 400 ms through pseudo-random characters of
// the target's kind (digits or capitals) before settling. The character shown at an instant follows from
// the flip record and the time alone, so any instant can be drawn; a timer only asks for repaints, at most
// 30 a second, while a flip runs and the tile is visible. When the desktop turns animations off, every
// change is shown at once.
class FlapTile : public QWidget
{
    Q_OBJECT

public:
    struct Anim
    {
        Ms start = 0; // monotonic milliseconds
        Ms end = 0; // always start + 400
        QString from;
        QString to;
        std::uint64_t seed = 1;
    };

    static constexpr Ms stepMs = 50;
    static constexpr Ms clearAfterMs = 50;
    // At most 30 repaints a second.
    static constexpr Ms minFrameMs = 34;

    explicit FlapTile(TileScheduler& scheduler, QWidget* parent = nullptr);
    ~FlapTile() override;

    // The character to show: one user-perceived character.
    void setCharacter(const QString& character);
    QString character() const { return char_; }
    void setSize(TileSize size);
    TileSize tileSize() const { return size_; }
    // Named apart from QWidget::setStyle(QStyle*), which it would otherwise hide.
    void setTileStyle(const TileStyle& style);
    const TileStyle& tileStyle() const { return style_; }
    // Any change flips the tile again in place.
    void setPulse(std::int64_t pulse);
    std::int64_t pulse() const { return pulse_; }
    // Delay before the first flip when the tile is first shown.
    void setAppearDelayMs(Ms delayMs) { appearDelayMs_ = delayMs; }
    Ms appearDelayMs() const { return appearDelayMs_; }

    const std::optional<Anim>& anim() const { return anim_; }
    std::int64_t token() const { return token_; }
    bool appeared() const { return appeared_; }
    // The character the face shows at the clock's current instant.
    QString shownCharacter() const;

    // The character to show for a flip at instant t.
    static QString glyph(const Anim& anim, Ms t);
    static const QStringList& digits();
    static const QStringList& letters();
    // Whether a character flips: numbers and letters do, everything else changes at once.
    static bool isAlphanumeric(const QString& character);
    // Draws one face into the rectangle (0, 0, width, height) of the size.
    static void face(QPainter& painter, const QString& character, TileSize size, const TileStyle& style);
    static QImage renderFace(
        const QString& character, TileSize size, const TileStyle& style, qreal dpr = 1.0);

    // Draws the tile's current face with its top-left corner at origin, as its own paint event would.
    void paintFace(QPainter& painter, const QPointF& origin);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void begin(const QString& from, const QString& to, Ms delayMs);
    void scheduleFrame();

    TileScheduler& scheduler_;
    Clock& clock_;
    QString char_ = QStringLiteral(" ");
    TileSize size_ = TileSize::small;
    TileStyle style_ = TileStyle::dark();
    std::int64_t pulse_ = 0;
    Ms appearDelayMs_ = 0;

    std::optional<Anim> anim_;
    std::int64_t token_ = 0;
    bool appeared_ = false;

    std::unique_ptr<Timer> frame_;
    std::unique_ptr<Timer> clear_;

    // The face last painted and what it shows: a blink repaints the same face 30 times a second.
    QPixmap face_;
    QString faceCharacter_;
    qreal faceDpr_ = 0;
};

} // namespace ferrovel
