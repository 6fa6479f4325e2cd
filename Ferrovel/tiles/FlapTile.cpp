#include "tiles/FlapTile.h"

#include "drawing/CondensedFont.h"
#include "drawing/Palette.h"
#include "tiles/LayerBlink.h"
#include "widgets/FrameGrid.h"
#include "widgets/Motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QRandomGenerator>

#include <algorithm>

namespace ferrovel {

namespace {

QStringList split(QStringView text)
{
    QStringList out;
    for (QChar c : text)
        out.append(QString(c));
    return out;
}

char32_t firstCodePoint(const QString& text)
{
    const QList<uint> points = text.left(2).toUcs4();
    return points.isEmpty() ? U'\0' : char32_t(points.front());
}

bool isNumber(const QString& c)
{
    return !c.isEmpty() && QChar::isNumber(firstCodePoint(c));
}

bool isLetter(const QString& c)
{
    return !c.isEmpty() && QChar::isLetter(firstCodePoint(c));
}

// A seed in 1 ... 2^64 - 1 from the system's random source.
std::uint64_t freshSeed()
{
    std::uint64_t seed = 0;
    while (seed == 0)
        seed = QRandomGenerator::system()->generate64();
    return seed;
}

QString cacheKey(const QString& character, TileSize size, const TileStyle& style, qreal dpr)
{
    // The size's measures, not its name: they follow the application font.
    const TileMetrics m = metrics(size);
    return QStringLiteral("ferrovel.tile/%1/%2x%3x%4/%5/%6/%7/%8")
        .arg(character)
        .arg(m.width)
        .arg(m.height)
        .arg(m.fontSize)
        .arg(style.top.rgba())
        .arg(style.bottom.rgba())
        .arg(style.fg.rgba())
        .arg(dpr);
}

} // namespace

FlapTile::FlapTile(TileScheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , scheduler_(scheduler)
    , clock_(scheduler.clock())
    , frame_(clock_.makeTimer())
    , clear_(clock_.makeTimer())
{
    const TileMetrics m = metrics(size_);
    setFixedSize(m.width, m.height);
}

FlapTile::~FlapTile() = default;

const QStringList& FlapTile::digits()
{
    static const QStringList alphabet = split(u"0123456789");
    return alphabet;
}

const QStringList& FlapTile::letters()
{
    static const QStringList alphabet = split(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return alphabet;
}

bool FlapTile::isAlphanumeric(const QString& character)
{
    return isNumber(character) || isLetter(character);
}

QString FlapTile::glyph(const Anim& anim, Ms t)
{
    if (t < anim.start)
        return anim.from;
    if (t >= anim.end)
        return anim.to;
    const QStringList* alphabet = nullptr;
    if (isNumber(anim.to))
        alphabet = &digits();
    else if (isLetter(anim.to))
        alphabet = &letters();
    else
        return anim.to;
    const auto step = static_cast<std::uint64_t>((t - anim.start) / stepMs);
    // Wraps around in unsigned 64-bit arithmetic, as intended.
    const std::uint64_t index
        = (anim.seed + step * 2654435761ULL) % static_cast<std::uint64_t>(alphabet->size());
    return alphabet->at(static_cast<qsizetype>(index));
}

void FlapTile::face(QPainter& painter, const QString& character, TileSize size, const TileStyle& style)
{
    const TileMetrics m = metrics(size);
    const QRectF rect(0, 0, m.width, m.height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // The halves are cut to the rounded outline as shapes, which keeps the corners antialiased.
    QPainterPath outline;
    outline.addRoundedRect(rect, tileCornerRadius, tileCornerRadius);
    QPainterPath upper;
    upper.addRect(QRectF(0, 0, m.width, m.height / 2.0));
    QPainterPath lower;
    lower.addRect(QRectF(0, m.height / 2.0, m.width, m.height / 2.0));
    painter.fillPath(outline.intersected(upper), style.top);
    painter.fillPath(outline.intersected(lower), style.bottom);

    painter.setClipPath(outline);
    painter.setFont(CondensedFont::font(m.fontSize));
    painter.setPen(style.fg);
    painter.drawText(rect, Qt::AlignCenter, character);

    // The hinge lies over the character.
    painter.fillRect(QRectF(0, m.height / 2.0 - 0.5, m.width, 1), Palette::flapHinge.colour());
    painter.setClipping(false);

    painter.fillRect(QRectF(0, 0, m.width, 1), Palette::flapGleam.colour());
    painter.restore();
}

QImage FlapTile::renderFace(const QString& character, TileSize size, const TileStyle& style, qreal dpr)
{
    const TileMetrics m = metrics(size);
    QImage image(qCeil(m.width * dpr), qCeil(m.height * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    face(painter, character, size, style);
    return image;
}

void FlapTile::setCharacter(const QString& character)
{
    if (character == char_)
        return;
    const QString old = char_;
    char_ = character;
    // Before its first showing the tile flips in from blank to whatever it holds then.
    if (appeared_)
        begin(old, char_, 0);
}

void FlapTile::setSize(TileSize size)
{
    if (size == size_)
        return;
    size_ = size;
    face_ = QPixmap();
    const TileMetrics m = metrics(size_);
    setFixedSize(m.width, m.height);
    update();
}

void FlapTile::setTileStyle(const TileStyle& style)
{
    if (style == style_)
        return;
    style_ = style;
    face_ = QPixmap();
    update();
}

void FlapTile::setPulse(std::int64_t pulse)
{
    if (pulse == pulse_)
        return;
    pulse_ = pulse;
    if (appeared_)
        begin(char_, char_, 0);
}

QString FlapTile::shownCharacter() const
{
    if (anim_)
        return glyph(*anim_, clock_.monotonicMs());
    return appeared_ ? char_ : QStringLiteral(" ");
}

void FlapTile::begin(const QString& from, const QString& to, Ms delayMs)
{
    const std::int64_t mine = ++token_;
    // Blanks and punctuation change at once, and so does everything when animations are off.
    if (!isAlphanumeric(to) || !animationsEnabled(this)) {
        anim_.reset();
        clear_->cancel();
        frame_->cancel();
        update();
        return;
    }
    const Ms start = scheduler_.reserve(delayMs);
    anim_ = Anim {start, saturatingAdd(start, TileScheduler::flipMs), from, to, freshSeed()};
    const Ms now = clock_.monotonicMs();
    clear_->start(std::max<Ms>(0, anim_->end - now) + clearAfterMs, [this, mine] {
        // A newer flip has raised the token; its own wait clears it.
        if (token_ != mine)
            return;
        anim_.reset();
        update();
    });
    update();
    scheduleFrame();
}

// Asks for the next repaint at the first frame of the grid at or after the next instant the shown character
// changes, but never sooner than a thirtieth of a second, and only while a flip runs and the tile is visible.
void FlapTile::scheduleFrame()
{
    frame_->cancel();
    if (!anim_ || !isVisible())
        return;
    const Ms now = clock_.monotonicMs();
    if (now >= anim_->end)
        return;
    Ms next = anim_->start;
    if (now >= anim_->start)
        next = std::min(anim_->end, anim_->start + ((now - anim_->start) / stepMs + 1) * stepMs);
    // On the shared frame grid, so tiles flipping together, the blink and the ticker share repaints.
    const Ms due = FrameGrid::atOrAfter(std::max(next, saturatingAdd(now, minFrameMs)));
    frame_->start(due - now, [this] {
        update();
        scheduleFrame();
    });
}

QSize FlapTile::sizeHint() const
{
    const TileMetrics m = metrics(size_);
    return {m.width, m.height};
}

void FlapTile::paintFace(QPainter& painter, const QPointF& origin)
{
    const qreal dpr = devicePixelRatioF();
    const QString shown = shownCharacter();
    if (face_.isNull() || shown != faceCharacter_ || dpr != faceDpr_) {
        const QString key = cacheKey(shown, size_, style_, dpr);
        if (!QPixmapCache::find(key, &face_)) {
            face_ = QPixmap::fromImage(renderFace(shown, size_, style_, dpr));
            QPixmapCache::insert(key, face_);
        }
        faceCharacter_ = shown;
        faceDpr_ = dpr;
    }
    const TileMetrics m = metrics(size_);
    painter.drawPixmap(origin + QPointF((width() - m.width) / 2.0, (height() - m.height) / 2.0), face_);
}

void FlapTile::paintEvent(QPaintEvent*)
{
    // A blink that paints its tiles itself has drawn this one already, at its opacity.
    if (LayerBlink::paintsTilesOf(this))
        return;
    QPainter painter(this);
    // Inside a blink the tile fades with it.
    painter.setOpacity(LayerBlink::opacityFor(this));
    paintFace(painter, QPointF(0, 0));
}

void FlapTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!appeared_) {
        appeared_ = true;
        begin(QStringLiteral(" "), char_, appearDelayMs_);
        return;
    }
    scheduleFrame();
}

void FlapTile::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    frame_->cancel();
}

} // namespace ferrovel
